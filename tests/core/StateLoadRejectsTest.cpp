// Blocks that are not this processor's: ignored as a whole, with the undo history kept.

#include "StateBlockTestSupport.h"

#include <cstring>
#include <functional>

using namespace statetest;

namespace
{
// Gives the processor blocks it must refuse and checks that state and undo history stay as they
// were. Most cases are a small valid document with one thing wrong, in its header, length, root or
// text. The last test is the counterpart: a root tag in another case is accepted, and that load
// clears the history.
struct RejectCase
{
    const char* name;
    juce::MemoryBlock block;
};

void PrintTo (const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

// Overwrites the little-endian text length in bytes 4 to 7 and leaves the text alone, so the two
// disagree. The block needs at least 8 bytes; it is passed by value, so the caller's stays valid.
juce::MemoryBlock withLength (juce::MemoryBlock block, juce::uint32 length)
{
    const juce::uint32 little = juce::ByteOrder::swapIfBigEndian (length);
    std::memcpy (static_cast<char*> (block.getData()) + 4, &little, 4);
    return block;
}

std::vector<RejectCase> rejectCases()
{
    // The root element alone takes 33 characters, so a length of 30 ends before it closes. The
    // length 0xfffffff0 is -16 when read as signed.
    const auto valid = blockFromXml (R"(<MZ48 uiWidth="640" program="3"/>)");
    return {
        {"empty", {}},
        {"eightBytes", truncated (valid, 8)},
        {"wrongMagic", envelope (R"(<?xml version="1.0"?><MZ48 uiWidth="640"/>)", 0x21324357u)},
        {"textLengthZero", withLength (valid, 0)},
        {"textLengthNegative", withLength (valid, 0xfffffff0u)},
        {"foreignRoot", blockFromXml (R"(<Other uiWidth="640"/>)")},
        {"notXml", blockFromXml (R"(MZ48 uiWidth="640")")},
        {"declarationOnly", envelope (R"(<?xml version="1.0" encoding="UTF-8"?>)")},
        {"cutShortByItsLength", withLength (valid, 30)},
    };
}

class StateLoadRejects : public ::testing::TestWithParam<RejectCase>
{
};
} // namespace

TEST_P (StateLoadRejects, changesNothingAndKeepsTheUndoHistory)
{
    RefusalProbe probe;
    load (probe.processor, GetParam().block);
    probe.expectUnchanged();
    testsupport::pumpPendingMessages();
}

INSTANTIATE_TEST_SUITE_P (Blocks, StateLoadRejects, ::testing::ValuesIn (rejectCases()),
                          [] (const ::testing::TestParamInfo<RejectCase>& row)
                          { return std::string (row.param.name); });

TEST_F (StateBlock, aRootTagOfAnotherCaseIsAcceptedAndClearsTheHistory)
{
    // Gives the history something to undo, so that the failing undo below shows it was cleared.
    makeUndoStep (*processor);
    load (*processor, blockFromXml (R"(<mz48 uiWidth="640" program="3"><PARAM id="finish" value="2.5"/></mz48>)"));
    EXPECT_EQ (processor->uiWidth.load(), 640);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_NEAR (plain (*processor, "finish"), 2.5f, 1.0e-4f);
    EXPECT_FALSE (processor->getParamUndo()->undo());
    EXPECT_FALSE (processor->getParamUndo()->redo());
}
