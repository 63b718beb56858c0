// Hostile and damaged blocks: refused as a whole or cleaned of what the format does not hold,
// and whatever a load leaves saves and loads back to the same bytes.

#include "StateBlockTestSupport.h"

#include <functional>

using namespace statetest;

namespace
{
struct HostileCase
{
    const char* name;
    std::function<juce::MemoryBlock()> block;
    /** Null when the block must change nothing; else what the load keeps of it. */
    std::function<void (Processor&)> cleaned = nullptr;
};

void PrintTo (const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::MemoryBlock bytes (std::initializer_list<unsigned char> list)
{
    const std::vector<unsigned char> data (list);
    return juce::MemoryBlock (data.data(), data.size());
}

std::string repeated (const std::string& piece, int times)
{
    std::string text;
    text.reserve (piece.size() * static_cast<size_t> (times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

juce::MemoryBlock deeplyNested (int levels)
{
    return blockFromXml (R"(<MZ48 uiWidth="640">)" + repeated ("<a>", levels) + repeated ("</a>", levels) + "</MZ48>");
}

juce::MemoryBlock manyAttributes (int count)
{
    std::string xml = R"(<MZ48 uiWidth="640")";
    for (int i = 0; i < count; ++i)
        xml += " a" + std::to_string (i) + "=\"1\"";
    return blockFromXml (xml + R"(><PARAM id="finish" value="9.0"/></MZ48>)");
}

/** As we write it: the text length counts the text only, the zero byte follows it. */
juce::MemoryBlock envelopeWithoutTheZero (const std::string& text, size_t extraLength = 0)
{
    auto block = envelope (text);
    const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (text.size() + extraLength));
    std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
    return block;
}

std::vector<std::string> childTags (const juce::XmlElement& xml)
{
    std::vector<std::string> tags;
    for (const auto* child : xml.getChildIterator())
        tags.push_back (child->getTagName().toStdString());
    return tags;
}

void expectOnlyTheFormat (Processor& p)
{
    const auto xml = xmlOf (save (p));
    ASSERT_NE (xml, nullptr);
    const auto text = xml->toString();
    for (const char* unknown : {"colour", "note", "other", "Extra", "extra", "stray text"})
        EXPECT_FALSE (text.contains (unknown)) << unknown << " in " << text;
    EXPECT_EQ (attributeNames (*xml),
               (std::vector<std::string>{"stateVersion", "uiWidth", "program", "learnedInBounce"}));
    for (const auto* child : xml->getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
        {
            EXPECT_EQ (attributeNames (*child), (std::vector<std::string>{"id", "value"}));
        }
    }
}

const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";

const HostileCase hostileCases[] = {
    // Text that is not UTF-8: the parser reads past the end of the block on the first one.
    {"theNineteenBytesThatReadPastTheBlock",
     []
     {
         return bytes (
             {0x56, 0x43, 0x32, 0x21, 0x0b, 0, 0, 0, 0x3c, 0x4d, 0x5a, 0x34, 0x38, 0x20, 0x61, 0x3d, 0x22, 0xff, 0});
     }},
    // The parser takes a lead byte's continuation bytes without looking at them.
    {"invalidUtf8InAValue", [] { return blockFromXml ("<MZ48 uiWidth=\"640\" a=\"\xffxyz\"/>"); }},
    {"overlongUtf8", [] { return blockFromXml ("<MZ48 uiWidth=\"640\" a=\"\xc0\xaf\"/>"); }},
    {"utf8Surrogate", [] { return blockFromXml ("<MZ48 uiWidth=\"640\" a=\"\xed\xa0\x80\"/>"); }},
    {"utf8CutShort", [] { return blockFromXml ("<MZ48 uiWidth=\"640\" a=\"\xe2\x88x\"/>"); }},
    {"utf8AboveTheLastCharacter", [] { return blockFromXml ("<MZ48 uiWidth=\"640\" a=\"\xf4\x90\x80\x80\"/>"); }},
    // Deeper than the format: at 30 000 levels the parser's recursion overflows a stack.
    {"nestedBelowAParameter",
     [] { return blockFromXml (R"(<MZ48 uiWidth="640"><PARAM id="finish" value="9.0"><a/></PARAM></MZ48>)"); }},
    {"thirtyThousandLevels", [] { return deeplyNested (30000); }},
    // Beyond the bound: 100 000 attributes made every later save take half a minute.
    {"aHundredThousandAttributes", [] { return manyAttributes (100000); }},
    {"moreAttributesThanAnElementHas", [] { return manyAttributes (65); }},
    {"aTextOverTheBound",
     [] { return blockFromXml (R"(<MZ48 uiWidth="640" note=")" + std::string (70000, 'x') + R"("/>)"); }},
    // What the format has once, given twice: which one was meant cannot be told.
    {"aRootAttributeTwice", [] { return blockFromXml (R"(<MZ48 uiWidth="640" uiWidth="700"/>)"); }},
    {"aSecondIdOnAParameter",
     [] { return blockFromXml (R"(<MZ48 uiWidth="640"><PARAM id="finish" id="balance" value="9.0"/></MZ48>)"); }},
    {"aSecondValueOnAParameter",
     [] { return blockFromXml (R"(<MZ48 uiWidth="640"><PARAM id="finish" value="9.0" value="2.0"/></MZ48>)"); }},
    {"oneParameterTwice",
     []
     {
         return blockFromXml (
             R"(<MZ48 uiWidth="640"><PARAM id="finish" value="9.0"/><PARAM id="finish" value="2.0"/></MZ48>)");
     }},
    {"twoReports",
     [] {
         return blockFromXml (R"(<MZ48 uiWidth="640"><BounceReport seconds="10"/><BounceReport seconds="20"/></MZ48>)");
     }},
    {"aReportFigureTwice",
     [] { return blockFromXml (R"(<MZ48 uiWidth="640"><BounceReport seconds="10" seconds="20"/></MZ48>)"); }},
    // Markup the format is never written in, where the parser is lenient or reads on.
    {"aComment", [] { return blockFromXml (R"(<MZ48 uiWidth="640"><!-- note --></MZ48>)"); }},
    {"aCdataSection", [] { return blockFromXml (R"(<MZ48 uiWidth="640"><![CDATA[<a><b>]]></MZ48>)"); }},
    {"aDoctype", [] { return envelope (R"(<!DOCTYPE MZ48 [<!ENTITY e "x">]><MZ48 uiWidth="640"/>)"); }},
    {"aProcessingInstruction", [] { return blockFromXml (R"(<MZ48 uiWidth="640"><?pi data?></MZ48>)"); }},
    {"anUnquotedValue", [] { return blockFromXml (R"(<MZ48 uiWidth="640" a=1/>)"); }},
    {"aBareAmpersand", [] { return blockFromXml (R"(<MZ48 uiWidth="640" a="x & y;"/>)"); }},
    {"anUnknownEntity", [] { return blockFromXml (R"(<MZ48 uiWidth="640" a="&bogus;"/>)"); }},
    {"aReferenceToCharacterZero", [] { return blockFromXml (R"(<MZ48 uiWidth="640" a="&#0;"/>)"); }},
    {"aLessThanInAValue", [] { return blockFromXml (R"(<MZ48 uiWidth="640" a="<b>"/>)"); }},
    {"aSecondRoot", [] { return blockFromXml (R"(<MZ48 uiWidth="640"/><MZ48 uiWidth="700"/>)"); }},
    {"anUnclosedRoot", [] { return blockFromXml (R"(<MZ48 uiWidth="640"><PARAM id="finish" value="9.0"/>)"); }},
    // The envelope: a length beyond the bytes given, no zero byte, a zero inside the text.
    {"aLengthBeyondTheBlock", [] { return envelopeWithoutTheZero (declaration + R"(<MZ48 uiWidth="640"/>)", 40); }},
    {"noZeroByte",
     []
     {
         const auto block = envelopeWithoutTheZero (declaration + R"(<MZ48 uiWidth="640"/>)");
         return truncated (block, block.getSize() - 1);
     }},
    {"aZeroInsideTheText",
     []
     {
         auto block = blockFromXml (R"(<MZ48 uiWidth="640"/>  <MZ48 uiWidth="700"/>)");
         static_cast<char*> (block.getData())[8 + declaration.size() + 21] = 0;
         return block;
     }},

    // Cleaned: what the format defines is adopted, the rest left behind.
    {"unknownContentIsLeftBehind",
     []
     {
         return blockFromXml (R"(<MZ48 uiWidth="640" colour="red" program="3">)"
                              R"(<PARAM id="finish" value="9.0" note="x"/><PARAM id="other" value="1"/>)"
                              R"(<PARAM value="2"/><Extra a="1"/>stray text)"
                              R"(<BounceReport seconds="12.5" extra="1"/></MZ48>)");
     },
     [] (Processor& p)
     {
         EXPECT_EQ (p.uiWidth.load(), 640);
         EXPECT_EQ (p.getCurrentProgram(), 3);
         EXPECT_NEAR (plain (p, "finish"), 9.0f, 1.0e-4f);
         EXPECT_EQ (p.report.seconds.load(), 12.5f);
         expectOnlyTheFormat (p);
         const auto xml = xmlOf (save (p));
         EXPECT_EQ (childTags (*xml),
                    (std::vector<std::string>{"PARAM", "PARAM", "PARAM", "PARAM", "PARAM", "PARAM", "BounceReport"}));
     }},
    {"aLongExponentReadsAsNoNumber",
     []
     {
         return blockFromXml (
             R"(<MZ48><BounceReport seconds="1e4294967297" truePeakDb="1e9999999999" plrDb="9.25"/></MZ48>)");
     },
     [] (Processor& p)
     {
         EXPECT_EQ (p.report.seconds.load(), 0.0f);
         EXPECT_EQ (p.report.truePeakDb.load(), -120.0f);
         EXPECT_EQ (p.report.plrDb.load(), 9.25f);
     }},
    {"numbersWithATailReadAsNoNumber",
     []
     {
         return blockFromXml (
             R"(<MZ48 uiWidth="640px" program="3.7" calTrimDb="-2dB"><PARAM id="finish" value="9.0dB"/></MZ48>)");
     },
     [] (Processor& p)
     {
         EXPECT_EQ (p.uiWidth.load(), 0);
         EXPECT_EQ (p.getCurrentProgram(), 0);
         EXPECT_EQ (p.learnState.load(), mz48::learnWaiting);
         EXPECT_NEAR (plain (p, "finish"), 5.0f, 1.0e-4f);
     }},
    // Found by the fuzz target: a value outside the range was saved as given, then as clamped.
    {"valuesOutsideTheirRangeOrSteps",
     [] { return blockFromXml (R"(<MZ48><PARAM id="inTrim" value="1.0"/><PARAM id="bypass" value="0.7"/></MZ48>)"); },
     [] (Processor& p)
     {
         EXPECT_EQ (plain (p, "inTrim"), 0.0f);
         EXPECT_EQ (plain (p, "bypass"), 1.0f);
         const auto xml = xmlOf (save (p));
         EXPECT_EQ (xml->getChildByAttribute ("id", "inTrim")->getDoubleAttribute ("value"), 0.0);
         EXPECT_EQ (xml->getChildByAttribute ("id", "bypass")->getDoubleAttribute ("value"), 1.0);
     }},
    {"aForeignCaseOfTheRootSavesAsOurs", [] { return blockFromXml (R"(<mz48 uiWidth="640"/>)"); },
     [] (Processor& p)
     {
         EXPECT_EQ (p.uiWidth.load(), 640);
         EXPECT_EQ (xmlOf (save (p))->getTagName(), "MZ48");
     }},
};

class StateLoadHostile : public ::testing::TestWithParam<HostileCase>
{
};
} // namespace

TEST_P (StateLoadHostile, isRefusedOrCleanedAndRoundTrips)
{
    RefusalProbe probe;
    auto& processor = probe.processor;
    load (processor, GetParam().block());

    if (GetParam().cleaned)
    {
        GetParam().cleaned (processor);
        EXPECT_FALSE (processor.getParamUndo()->undo()) << "an accepted load clears the history";
    }
    else
    {
        probe.expectUnchanged();
    }

    // Whatever the load left saves, loads elsewhere and saves again to the same bytes.
    const auto first = save (processor);
    Processor fresh;
    load (fresh, first);
    EXPECT_EQ (save (fresh), first);
    testsupport::pumpPendingMessages();
}

INSTANTIATE_TEST_SUITE_P (Blocks, StateLoadHostile, ::testing::ValuesIn (hostileCases),
                          [] (const ::testing::TestParamInfo<HostileCase>& row)
                          { return std::string (row.param.name); });

namespace
{
/** Markup the writer does not use but that is plain XML, and must still load. */
const std::pair<const char*, std::string> acceptedTexts[] = {
    {"withoutADeclaration", R"(<MZ48 uiWidth="640"/>)"},
    {"singleQuotes", declaration + R"(<MZ48 uiWidth='640'/>)"},
    {"spacesAroundTheEquals", declaration + "<MZ48\n\tuiWidth = \"640\" ></MZ48>"},
    {"entitiesInAValue", declaration + R"(<MZ48 uiWidth="640" note="a&amp;b&lt;&gt;&quot;&apos;&#233;&#x1F600;"/>)"},
    {"utf8InAValueAndAText",
     declaration + "<MZ48 uiWidth=\"640\" note=\"\xc3\xa9\xf0\x9f\x98\x80\">\xe2\x88\x92</MZ48>"},
};
} // namespace

TEST_F (StateBlock, plainXmlTheWriterDoesNotUseStillLoads)
{
    for (const auto& [name, text] : acceptedTexts)
    {
        for (const auto& block : {envelope (text), envelopeWithoutTheZero (text)})
        {
            Processor fresh;
            load (fresh, block);
            EXPECT_EQ (fresh.uiWidth.load(), 640) << name;
        }
    }
}
