#include "core/MZ48AudioProcessor.h"

#include "support/GestureLog.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Processor = MZ48AudioProcessor;

juce::MemoryBlock save (Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void load (Processor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** A block in the binary XML envelope around any text, with the magic and length given. */
juce::MemoryBlock envelope (const std::string& text, juce::uint32 magic = 0x21324356u)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (magic));
    out.writeInt (static_cast<int> (text.size() + 1));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockFromXml (const std::string& xml)
{
    return envelope ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + xml);
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

std::vector<std::string> attributeNames (const juce::XmlElement& xml)
{
    std::vector<std::string> names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.push_back (xml.getAttributeName (i).toStdString());
    return names;
}

float plain (Processor& processor, const char* id)
{
    auto* p = processor.parameters.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

void setPlain (Processor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** One undoable step, so a test can see whether a load kept the history. */
void makeUndoStep (Processor& processor)
{
    auto* p = processor.parameters.getParameter ("finish");
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (6.0f));
    p->endChangeGesture();
    processor.getParamUndo()->commitPending();
}

/** The report's float members after "time", in saving order, with their defaults on load. */
struct ReportMember
{
    const char* name;
    std::atomic<float> Processor::PublishedReport::*member;
    float fallback;
};

using R = Processor::PublishedReport;
const ReportMember reportMembers[] = {
    { "seconds", &R::seconds, 0.0f },
    { "truePeakDb", &R::truePeakDb, -120.0f },
    { "lowCorrelation", &R::lowCorrelation, 1.0f },
    { "lowSideDb", &R::lowSideDb, -120.0f },
    { "harshPerMinute", &R::harshPerMinute, 0.0f },
    { "harshHz", &R::harshHz, 0.0f },
    { "plrDb", &R::plrDb, 0.0f },
    { "inputPeakDb", &R::inputPeakDb, -120.0f },
    { "guardMaxDb", &R::guardMaxDb, 0.0f },
    { "toneSeconds", &R::toneSeconds, 0.0f },
    { "toneLowDb", &R::toneLowDb, 0.0f },
    { "toneLowMidDb", &R::toneLowMidDb, 0.0f },
    { "tonePresDb", &R::tonePresDb, 0.0f },
    { "toneAirDb", &R::toneAirDb, 0.0f },
    { "tonePeakDb", &R::tonePeakDb, 0.0f },
    { "tonePeakHz", &R::tonePeakHz, 0.0f },
    { "streamedPeakDb", &R::streamedPeakDb, -120.0f },
    { "streamedSeconds", &R::streamedSeconds, 0.0f },
    { "heardSeconds", &R::heardSeconds, 0.0f },
};

/** A report of distinct, exactly representable values. */
void fillReport (Processor& processor)
{
    processor.reportHeld = true;
    processor.report.time = 1766300000123;
    float value = -40.0f;
    for (const auto& field : reportMembers)
    {
        processor.report.*field.member = value;
        value += 2.25f;
    }
}

void expectFilledReport (Processor& processor)
{
    EXPECT_TRUE (processor.reportHeld.load());
    EXPECT_EQ (processor.report.time.load(), 1766300000123);
    float value = -40.0f;
    for (const auto& field : reportMembers)
    {
        EXPECT_EQ ((processor.report.*field.member).load(), value) << field.name;
        value += 2.25f;
    }
}

void lockLearner (Processor& processor, float trimDb, float songLufs)
{
    processor.learnState = mz48::learnLocked;
    processor.learnedTrimDb = trimDb;
    processor.learnedSongLufs = songLufs;
}

/** Runs blocks of a 1 kHz sine through a prepared processor and returns the left output. */
std::vector<float> processSine (Processor& processor, int blocks)
{
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> output;
    int t = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, ++t)
        {
            const auto x = static_cast<float> (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t / 48000.0));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            output.push_back (buffer.getSample (0, i));
            EXPECT_TRUE (std::isfinite (buffer.getSample (1, i)));
        }
    }
    return output;
}

struct StateBlock : public ::testing::Test
{
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();

    void TearDown() override
    {
        processor.reset();
        testsupport::pumpPendingMessages();
    }
};
} // namespace

TEST_F (StateBlock, envelopeAndAttributeOrderWithTheLearnerUnlocked)
{
    const auto block = save (*processor);
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    const std::string text (reinterpret_cast<const char*> (bytes + 8), block.getSize() - 9);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_EQ (text.find ('\n'), std::string::npos) << text;

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MZ48");
    EXPECT_EQ (attributeNames (*xml), (std::vector<std::string> { "stateVersion", "uiWidth", "program", "learnedInBounce" }));
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "1");
    EXPECT_EQ (xml->getStringAttribute ("uiWidth"), "0");
    EXPECT_EQ (xml->getStringAttribute ("learnedInBounce"), "0");

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.add (child->getStringAttribute ("id"));
    }
    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString (","), "balance,bounceFor,bypass,finish,inTrim,saturate");
}

TEST_F (StateBlock, calibrationPairOnlyWhileLockedAndReportChildOnlyWhileHeld)
{
    lockLearner (*processor, -3.5f, -11.25f);
    processor->learnedInBounce = true;
    fillReport (*processor);

    const auto xml = xmlOf (save (*processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (attributeNames (*xml), (std::vector<std::string> { "stateVersion", "uiWidth", "program", "calTrimDb",
                                                                  "calSongLufs", "learnedInBounce" }));
    EXPECT_EQ (xml->getDoubleAttribute ("calTrimDb"), -3.5);
    EXPECT_EQ (xml->getDoubleAttribute ("calSongLufs"), -11.25);
    EXPECT_EQ (xml->getStringAttribute ("learnedInBounce"), "1");

    ASSERT_EQ (xml->getNumChildElements(), 7);
    auto* report = xml->getChildElement (6);
    EXPECT_EQ (report->getTagName(), "BounceReport");
    std::vector<std::string> expected { "time" };
    for (const auto& field : reportMembers)
        expected.push_back (field.name);
    EXPECT_EQ (attributeNames (*report), expected);
    EXPECT_EQ (report->getStringAttribute ("time"), "1766300000123");

    // Listening is not locked; a report that is not held is not saved.
    processor->learnState = mz48::learnListening;
    processor->reportHeld = false;
    const auto unlocked = xmlOf (save (*processor));
    EXPECT_FALSE (unlocked->hasAttribute ("calTrimDb"));
    EXPECT_FALSE (unlocked->hasAttribute ("calSongLufs"));
    EXPECT_EQ (unlocked->getChildByName ("BounceReport"), nullptr);
}

TEST_F (StateBlock, roundTripIntoAFreshProcessor)
{
    const std::pair<const char*, float> values[] = { { "finish", 7.3f }, { "balance", -2.1f }, { "bounceFor", 1.0f },
                                                     { "bypass", 1.0f }, { "inTrim", -4.5f },  { "saturate", 1.0f } };
    for (const auto& [id, value] : values)
        setPlain (*processor, id, value);
    processor->uiWidth = 912;
    processor->currentProgram = 5;
    lockLearner (*processor, -3.5f, -11.25f);
    processor->learnedInBounce = true;
    fillReport (*processor);

    const auto block = save (*processor);
    Processor fresh;
    load (fresh, block);

    for (const auto& [id, value] : values)
        EXPECT_NEAR (plain (fresh, id), value, 1.0e-4f) << id;
    EXPECT_EQ (fresh.uiWidth.load(), 912);
    EXPECT_EQ (fresh.getCurrentProgram(), 5);
    EXPECT_TRUE (fresh.learnedInBounce.load());
    expectFilledReport (fresh);

    // Locked at once, before any audio; the level waits for the audio thread.
    EXPECT_EQ (fresh.learnState.load(), mz48::learnLocked);
    EXPECT_EQ (fresh.learnedTrimDb.load(), -3.5f);
    EXPECT_EQ (fresh.learnedSongLufs.load(), -11.25f);
    EXPECT_TRUE (fresh.getStateBlock().getRestoredCalibration().pending);
    EXPECT_EQ (fresh.getStateBlock().getRestoredCalibration().trimDb, -3.5f);
    EXPECT_EQ (fresh.getStateBlock().getRestoredCalibration().songLufs, -11.25f);

    fresh.prepareToPlay (48000.0, 256);
    processSine (fresh, 1);
    EXPECT_FALSE (fresh.getStateBlock().getRestoredCalibration().pending);
    EXPECT_EQ (fresh.getEngine().learner.learnState, mz48::learnLocked);
    EXPECT_EQ (fresh.getEngine().learner.learnedTrimDb, -3.5f);
    EXPECT_EQ (fresh.getEngine().learner.learnedLufs, -11.25f);
    EXPECT_EQ (fresh.learnState.load(), mz48::learnLocked);
    // The block ran in real time, so the held report stays as loaded.
    expectFilledReport (fresh);
}

TEST_F (StateBlock, aLaterSaveNeverDuplicatesTheExtras)
{
    lockLearner (*processor, -3.5f, -11.25f);
    fillReport (*processor);
    processor->uiWidth = 800;
    const auto first = save (*processor);

    Processor fresh;
    load (fresh, first);
    EXPECT_EQ (fresh.parameters.state.getNumProperties(), 0);
    EXPECT_FALSE (fresh.parameters.state.getChildWithName ("BounceReport").isValid());

    const auto second = save (fresh);
    EXPECT_EQ (second, first);
    load (fresh, second);
    EXPECT_EQ (save (fresh), first);
}

TEST_F (StateBlock, aLoadMakesNoChangeGestures)
{
    Processor source;
    setPlain (source, "finish", 2.0f);
    setPlain (source, "inTrim", -6.0f);
    const auto block = save (source);

    const testsupport::GestureLog log (*processor);
    load (*processor, block);
    EXPECT_EQ (log.count ('b'), 0);
    EXPECT_EQ (log.count ('e'), 0);
    EXPECT_GE (log.count ('v'), 2);
    EXPECT_NEAR (plain (*processor, "finish"), 2.0f, 1.0e-4f);
}

struct LoadCase
{
    const char* name;
    std::function<void (Processor&)> before;
    std::string xml;
    std::function<void (Processor&)> check;
};

void PrintTo (const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class StateLoadDefaults : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P (StateLoadDefaults, readsWhatIsThereAndDefaultsTheRest)
{
    Processor processor;
    if (GetParam().before)
        GetParam().before (processor);
    load (processor, blockFromXml (GetParam().xml));
    GetParam().check (processor);
}

namespace
{
void dirty (Processor& p)
{
    p.uiWidth = 500;
    p.currentProgram = 4;
    p.learnedInBounce = true;
    setPlain (p, "finish", 7.0f);
}

void expectNotLocked (Processor& p)
{
    EXPECT_EQ (p.learnState.load(), mz48::learnWaiting);
    EXPECT_EQ (p.learnedTrimDb.load(), 0.0f);
    EXPECT_EQ (p.learnedSongLufs.load(), -18.0f);
    EXPECT_FALSE (p.getStateBlock().getRestoredCalibration().pending);
}

void expectLocked (Processor& p, float trimDb, float songLufs)
{
    EXPECT_EQ (p.learnState.load(), mz48::learnLocked);
    EXPECT_EQ (p.learnedTrimDb.load(), trimDb);
    EXPECT_EQ (p.learnedSongLufs.load(), songLufs);
    EXPECT_TRUE (p.getStateBlock().getRestoredCalibration().pending);
    EXPECT_EQ (p.getStateBlock().getRestoredCalibration().trimDb, trimDb);
    EXPECT_EQ (p.getStateBlock().getRestoredCalibration().songLufs, songLufs);
}

void expectDefaultReport (Processor& p)
{
    EXPECT_TRUE (p.reportHeld.load());
    EXPECT_EQ (p.report.time.load(), 0);
    for (const auto& field : reportMembers)
        EXPECT_EQ ((p.report.*field.member).load(), field.fallback) << field.name;
}

const LoadCase loadCases[] = {
    { "bareRootTakesEveryDefault", dirty, "<MZ48/>",
      [] (Processor& p)
      {
          EXPECT_EQ (p.uiWidth.load(), 0);
          EXPECT_EQ (p.getCurrentProgram(), 0);
          EXPECT_FALSE (p.learnedInBounce.load());
          EXPECT_FALSE (p.reportHeld.load());
          expectNotLocked (p);
          // As the framework adopts a tree: a parameter without its child takes its default.
          EXPECT_NEAR (plain (p, "finish"), 5.0f, 1.0e-4f);
      } },
    { "attributesAreRead", nullptr, R"(<MZ48 uiWidth="1140" program="6" learnedInBounce="1" calTrimDb="-4.25" calSongLufs="-9.5"/>)",
      [] (Processor& p)
      {
          EXPECT_EQ (p.uiWidth.load(), 1140);
          EXPECT_EQ (p.getCurrentProgram(), 6);
          EXPECT_TRUE (p.learnedInBounce.load());
          expectLocked (p, -4.25f, -9.5f);
      } },
    { "trimWithoutLoudnessRestoresMinus18", nullptr, R"(<MZ48 calTrimDb="-2.5"/>)",
      [] (Processor& p) { expectLocked (p, -2.5f, -18.0f); } },
    { "trimIsNotClampedOnLoad", nullptr, R"(<MZ48 calTrimDb="-40" calSongLufs="-30"/>)",
      [] (Processor& p) { expectLocked (p, -40.0f, -30.0f); } },
    // The program is not applied: the values come from the children ("To Mastering" would
    // set finish 4 and bounceFor 1, "Default" finish 5).
    { "programAboveTheRangeLoadsAs7", dirty,
      R"(<MZ48 program="12"><PARAM id="finish" value="7.0"/><PARAM id="bounceFor" value="0"/></MZ48>)",
      [] (Processor& p)
      {
          EXPECT_EQ (p.getCurrentProgram(), 7);
          EXPECT_NEAR (plain (p, "finish"), 7.0f, 1.0e-4f);
          EXPECT_NEAR (plain (p, "bounceFor"), 0.0f, 1.0e-6f);
      } },
    { "programBelowTheRangeLoadsAs0", dirty, R"(<MZ48 program="-3"><PARAM id="finish" value="7.0"/></MZ48>)",
      [] (Processor& p)
      {
          EXPECT_EQ (p.getCurrentProgram(), 0);
          EXPECT_NEAR (plain (p, "finish"), 7.0f, 1.0e-4f);
      } },
    { "textsThatAreNotNumbersReadZero", dirty, R"(<MZ48 uiWidth="wide" program="pop" learnedInBounce="maybe"/>)",
      [] (Processor& p)
      {
          EXPECT_EQ (p.uiWidth.load(), 0);
          EXPECT_EQ (p.getCurrentProgram(), 0);
          EXPECT_FALSE (p.learnedInBounce.load());
      } },
    { "emptyReportTakesTheDefaults", nullptr, "<MZ48><BounceReport/></MZ48>", expectDefaultReport },
    { "reportLackingSomeFieldsDefaultsThose", nullptr,
      R"(<MZ48><BounceReport time="42" seconds="180.5" plrDb="9.25"/></MZ48>)",
      [] (Processor& p)
      {
          EXPECT_TRUE (p.reportHeld.load());
          EXPECT_EQ (p.report.time.load(), 42);
          EXPECT_EQ (p.report.seconds.load(), 180.5f);
          EXPECT_EQ (p.report.plrDb.load(), 9.25f);
          EXPECT_EQ (p.report.truePeakDb.load(), -120.0f);
          EXPECT_EQ (p.report.lowCorrelation.load(), 1.0f);
          EXPECT_EQ (p.report.heardSeconds.load(), 180.5f) << "a report saved before the heard time was kept";
      } },
    { "reportWithItsHeardTimeKeepsIt", nullptr,
      R"(<MZ48><BounceReport seconds="180.5" heardSeconds="12.25"/></MZ48>)",
      [] (Processor& p) { EXPECT_EQ (p.report.heardSeconds.load(), 12.25f); } },
    { "noReportChildLeavesTheHeldReport", fillReport, "<MZ48/>", expectFilledReport },
    { "nonFiniteTrimCountsAsNoCalibration", nullptr, R"(<MZ48 calTrimDb="nan" calSongLufs="-9"/>)", expectNotLocked },
    { "infiniteTrimCountsAsNoCalibration", nullptr, R"(<MZ48 calTrimDb="-inf"/>)", expectNotLocked },
    { "trimOverflowingAFloatCountsAsNoCalibration", nullptr, R"(<MZ48 calTrimDb="1e300"/>)", expectNotLocked },
    { "nonFiniteLoudnessIsMinus18", nullptr, R"(<MZ48 calTrimDb="-1" calSongLufs="nan"/>)",
      [] (Processor& p) { expectLocked (p, -1.0f, -18.0f); } },
    { "nonFiniteReportFieldsTakeTheirDefaults", nullptr,
      R"(<MZ48><BounceReport time="nan" seconds="inf" truePeakDb="nan" lowCorrelation="-inf" lowSideDb="1e300" streamedPeakDb="nan"/></MZ48>)",
      expectDefaultReport },
};
} // namespace

INSTANTIATE_TEST_SUITE_P (Attributes, StateLoadDefaults, ::testing::ValuesIn (loadCases),
                          [] (const ::testing::TestParamInfo<LoadCase>& row) { return std::string (row.param.name); });

namespace
{
struct RejectCase
{
    const char* name;
    juce::MemoryBlock block;
};

void PrintTo (const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::MemoryBlock truncated (const juce::MemoryBlock& block, size_t size)
{
    return { block.getData(), size };
}

juce::MemoryBlock withLength (juce::MemoryBlock block, juce::uint32 length)
{
    const juce::uint32 little = juce::ByteOrder::swapIfBigEndian (length);
    std::memcpy (static_cast<char*> (block.getData()) + 4, &little, 4);
    return block;
}

std::vector<RejectCase> rejectCases()
{
    const auto valid = blockFromXml (R"(<MZ48 uiWidth="640" program="3"/>)");
    return {
        { "empty", {} },
        { "eightBytes", truncated (valid, 8) },
        { "wrongMagic", envelope (R"(<?xml version="1.0"?><MZ48 uiWidth="640"/>)", 0x21324357u) },
        { "textLengthZero", withLength (valid, 0) },
        { "textLengthNegative", withLength (valid, 0xfffffff0u) },
        { "foreignRoot", blockFromXml (R"(<Other uiWidth="640"/>)") },
        { "notXml", blockFromXml (R"(MZ48 uiWidth="640")") },
        { "declarationOnly", envelope (R"(<?xml version="1.0" encoding="UTF-8"?>)") },
        { "cutShortByItsLength", withLength (valid, 30) },
    };
}

class StateLoadRejects : public ::testing::TestWithParam<RejectCase>
{
};
} // namespace

TEST_P (StateLoadRejects, changesNothingAndKeepsTheUndoHistory)
{
    Processor processor;
    processor.uiWidth = 321;
    processor.currentProgram = 2;
    makeUndoStep (processor);
    const auto before = save (processor);

    const testsupport::GestureLog log (processor);
    load (processor, GetParam().block);

    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (save (processor), before);
    EXPECT_TRUE (processor.getParamUndo()->undo());
    EXPECT_NEAR (plain (processor, "finish"), 5.0f, 1.0e-4f);
    testsupport::pumpPendingMessages();
}

INSTANTIATE_TEST_SUITE_P (Blocks, StateLoadRejects, ::testing::ValuesIn (rejectCases()),
                          [] (const ::testing::TestParamInfo<RejectCase>& row) { return std::string (row.param.name); });

TEST_F (StateBlock, aRootTagOfAnotherCaseIsAcceptedAndClearsTheHistory)
{
    makeUndoStep (*processor);
    load (*processor, blockFromXml (R"(<mz48 uiWidth="640" program="3"><PARAM id="finish" value="2.5"/></mz48>)"));
    EXPECT_EQ (processor->uiWidth.load(), 640);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_NEAR (plain (*processor, "finish"), 2.5f, 1.0e-4f);
    EXPECT_FALSE (processor->getParamUndo()->undo());
    EXPECT_FALSE (processor->getParamUndo()->redo());
}

TEST_F (StateBlock, nonFiniteParameterValuesPlayAsTheDefaults)
{
    Processor reference;
    reference.prepareToPlay (48000.0, 256);
    const auto expected = processSine (reference, 8);

    load (*processor, blockFromXml (R"(<MZ48><PARAM id="finish" value="nan"/><PARAM id="balance" value="nan"/>)"
                                    R"(<PARAM id="bounceFor" value="nan"/><PARAM id="bypass" value="nan"/>)"
                                    R"(<PARAM id="inTrim" value="inf"/><PARAM id="saturate" value="-nan"/></MZ48>)"));
    // The host sees the defaults too, and a later save writes them instead of "nan" again.
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (ranged->getParameterID().toStdString());
        EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue());
        EXPECT_EQ (processor->parameters.getRawParameterValue (ranged->getParameterID())->load(),
                   ranged->convertFrom0to1 (ranged->getDefaultValue()));
    }
    const auto saved = xmlOf (save (*processor));
    ASSERT_NE (saved, nullptr);
    EXPECT_FALSE (saved->toString().containsIgnoreCase ("nan"));
    EXPECT_FALSE (saved->toString().containsIgnoreCase ("inf"));
    processor->prepareToPlay (48000.0, 256);
    const auto output = processSine (*processor, 8);

    ASSERT_EQ (output.size(), expected.size());
    float energy = 0.0f;
    for (size_t i = 0; i < output.size(); ++i)
    {
        ASSERT_EQ (output[i], expected[i]) << "sample " << i;
        energy += output[i] * output[i];
    }
    EXPECT_GT (energy, 1.0f);
}

TEST_F (StateBlock, boundedFuzzLeavesEverythingFinite)
{
    processor->prepareToPlay (48000.0, 256);
    lockLearner (*processor, -2.0f, -14.0f);
    fillReport (*processor);
    const auto valid = save (*processor);
    const std::string validText (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9);
    const char* const numbers[] = { "nan", "-nan", "inf", "-inf", "1e39", "-1e300", "1e-320", "", "x", "99999999999" };

    // A few thousand cases in CI; NOLQ_STATE_FUZZ_CASES and NOLQ_STATE_FUZZ_SEED run more by hand.
    const auto environment = [] (const char* name, const char* fallback)
    { return juce::SystemStats::getEnvironmentVariable (name, fallback).getLargeIntValue(); };
    const int cases = static_cast<int> (std::max<juce::int64> (1, environment ("NOLQ_STATE_FUZZ_CASES", "3000")));
    juce::Random random (environment ("NOLQ_STATE_FUZZ_SEED", "20261221"));
    for (int iteration = 0; iteration < cases; ++iteration)
    {
        juce::MemoryBlock block;
        switch (iteration % 4)
        {
            case 0: // random bytes, sometimes behind a valid magic
            {
                block.setSize (static_cast<size_t> (random.nextInt (300)));
                random.fillBitsRandomly (block.getData(), block.getSize());
                if (block.getSize() >= 8 && random.nextBool())
                    std::memcpy (block.getData(), valid.getData(), 8);
                break;
            }
            case 1: // a few bytes of a valid block changed
            {
                block = valid;
                auto* bytes = static_cast<char*> (block.getData());
                for (int k = 1 + random.nextInt (8); k > 0; --k)
                    bytes[random.nextInt (static_cast<int> (block.getSize()))] = static_cast<char> (random.nextInt (256));
                break;
            }
            case 2: // a valid block cut short
                block = truncated (valid, static_cast<size_t> (random.nextInt (static_cast<int> (valid.getSize()))));
                break;
            default: // every quoted value of a valid document replaced by a strange number
            {
                std::string text = validText;
                for (size_t at = text.find ("=\""); at != std::string::npos; at = text.find ("=\"", at + 2))
                {
                    const auto close = text.find ('"', at + 2);
                    if (close == std::string::npos || random.nextInt (3) != 0)
                        continue;
                    const std::string number = numbers[random.nextInt (static_cast<int> (std::size (numbers)))];
                    if (text.compare (at - 3, 3, " id") == 0)
                        continue;
                    text.replace (at + 2, close - at - 2, number);
                }
                block = envelope (text);
                break;
            }
        }

        load (*processor, block);
        const auto output = processSine (*processor, 1);
        for (const float x : output)
            ASSERT_TRUE (std::isfinite (x)) << "iteration " << iteration;
        ASSERT_TRUE (std::isfinite (processor->learnedTrimDb.load())) << "iteration " << iteration;
        ASSERT_TRUE (std::isfinite (processor->learnedSongLufs.load())) << "iteration " << iteration;
        ASSERT_TRUE (std::isfinite (processor->getStateBlock().getRestoredCalibration().trimDb)) << "iteration " << iteration;
        ASSERT_TRUE (std::isfinite (processor->getStateBlock().getRestoredCalibration().songLufs)) << "iteration " << iteration;
        for (const auto& field : reportMembers)
            ASSERT_TRUE (std::isfinite ((processor->report.*field.member).load())) << field.name << " at " << iteration;
        ASSERT_GE (processor->getCurrentProgram(), 0);
        ASSERT_LE (processor->getCurrentProgram(), 7);
    }
}

TEST_F (StateBlock, bytesAfterTheDocumentAreIgnored)
{
    // Wrappers keep private data behind the block; should any of it reach the load, the
    // text length stops the parser before it.
    processor->uiWidth = 1024;
    processor->currentProgram = 6;
    setPlain (*processor, "balance", 4.5f);
    const auto block = save (*processor);

    auto padded = block;
    const char trailer[] = "JUCEPrivateData\x01\x02\x03<MZ48 uiWidth=\"1\"/>";
    padded.append (trailer, sizeof (trailer));

    Processor fresh;
    load (fresh, padded);
    EXPECT_EQ (fresh.uiWidth.load(), 1024);
    EXPECT_EQ (fresh.getCurrentProgram(), 6);
    EXPECT_NEAR (plain (fresh, "balance"), 4.5f, 1.0e-4f);
    EXPECT_EQ (save (fresh), block);
}

TEST_F (StateBlock, aStateLoadedWhileTheLearnerListensKeepsItsTrimAndReport)
{
    // The saved instance: "inTrim" at -6 dB, a locked level and a held report.
    Processor saved;
    setPlain (saved, "inTrim", -6.0f);
    lockLearner (saved, -3.5f, -14.5f);
    fillReport (saved);
    const auto block = save (saved);

    // A running instance listening to a mix that peaks at 0 dBFS, which would trim by -2 dB.
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    long position = 0;
    const auto play = [this, &position] (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i, ++position)
            {
                const auto x = position % 4800 == 0
                                   ? 1.0f
                                   : static_cast<float> (0.3 * std::sin (0.13 * static_cast<double> (position)));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor->processBlock (buffer, midi);
        }
    };
    play (113); // 1.2 s
    ASSERT_EQ (processor->learnState.load(), mz48::learnListening);

    // As a host does it: the load on the message thread while the audio thread plays on in
    // real time, and the message loop (the 125 ms timer, the undo history) keeps running.
    std::thread audio (
        [&play]
        {
            for (int b = 0; b < 60; ++b)
            {
                play (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    testsupport::pumpMessagesFor (50);
    load (*processor, block);
    testsupport::pumpMessagesFor (500);
    audio.join();
    testsupport::pumpMessagesFor (200);

    EXPECT_EQ (processor->learnState.load(), mz48::learnLocked);
    EXPECT_EQ (processor->getEngine().learner.learnState, mz48::learnLocked);
    EXPECT_FLOAT_EQ (processor->learnedTrimDb.load(), -3.5f);
    EXPECT_NEAR (plain (*processor, "inTrim"), -6.0f, 1.0e-4f) << "the loaded trim stands";
    EXPECT_EQ (processor->appliedAutoTrim.load(), 1.0f) << "no automatic trim was taken";
    expectFilledReport (*processor);
    EXPECT_FALSE (processor->getParamUndo()->undo()) << "nothing to undo after a load";

    const auto resaved = xmlOf (save (*processor));
    ASSERT_NE (resaved, nullptr);
    EXPECT_NE (resaved->getChildByName ("BounceReport"), nullptr);
}

TEST_F (StateBlock, aTrimFoundBeforeALoadDoesNotOverwriteTheLoadedTrim)
{
    Processor saved;
    setPlain (saved, "inTrim", -6.0f);
    const auto block = save (saved);

    processor->pendingAutoTrim = -2.0f; // found by the audio thread, not yet taken by the timer
    load (*processor, block);
    static_cast<juce::Timer&> (*processor).timerCallback();
    EXPECT_NEAR (plain (*processor, "inTrim"), -6.0f, 1.0e-4f);
    EXPECT_EQ (processor->appliedAutoTrim.load(), 1.0f);
}
