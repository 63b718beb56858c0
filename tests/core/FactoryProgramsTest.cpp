/*
 * Checks the processor's factory programs: their names, the three parameter values each one
 * writes, and how a selection appears to a host and to the undo history. Each test works through
 * the fixture on a processor of its own, reading and writing parameters in plain units. The
 * expected values come from one table, whose row order is also the program index.
 */
#include "core/MZ48AudioProcessor.h"

#include "support/GestureLog.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct Programs : public ::testing::Test
{
    std::unique_ptr<MZ48AudioProcessor> processor = std::make_unique<MZ48AudioProcessor>();

    // Parameters hold a normalised value from 0 to 1; this converts it to the units used in the
    // table, and set() does the reverse.
    float plain (const char* id)
    {
        auto* p = processor->parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void set (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void expectControls (float finish, float balance, float bounceFor)
    {
        EXPECT_NEAR (plain ("finish"), finish, 1.0e-4f);
        EXPECT_NEAR (plain ("balance"), balance, 1.0e-4f);
        EXPECT_NEAR (plain ("bounceFor"), bounceFor, 1.0e-4f);
    }

    // The processor goes first, then the message queue is run, so that messages it left behind are
    // handled here and not during the next test.
    void TearDown() override
    {
        processor.reset();
        testsupport::pumpPendingMessages();
    }
};

struct ProgramRow
{
    int index;
    const char* name;
    float finish;
    float balance;
    int bounceFor;
};

const ProgramRow programRows[] = {
    { 0, "Default", 5.0f, 0.0f, 0 },   { 1, "Gentle", 3.0f, 0.0f, 0 },     { 2, "Pop", 5.5f, 3.0f, 0 },
    { 3, "Rock", 5.0f, -2.0f, 0 },     { 4, "Hip-Hop", 6.0f, -4.0f, 0 },   { 5, "Electronic", 6.5f, 2.0f, 0 },
    { 6, "Acoustic", 4.0f, 1.0f, 0 },  { 7, "To Mastering", 4.0f, 0.0f, 1 },
};
} // namespace

TEST_F (Programs, namesAndCount)
{
    EXPECT_EQ (processor->getNumPrograms(), 8);
    for (const auto& row : programRows)
        EXPECT_EQ (processor->getProgramName (row.index), row.name) << row.index;

    // The two ends differ: an index below 0 reads as program 0, while one past the last gives an
    // empty name.
    EXPECT_EQ (processor->getProgramName (-1), "Default");
    EXPECT_EQ (processor->getProgramName (-100), "Default");
    EXPECT_EQ (processor->getProgramName (8), "");
    EXPECT_EQ (processor->getProgramName (100), "");

    processor->changeProgramName (3, "Metal");
    EXPECT_EQ (processor->getProgramName (3), "Rock");
}

TEST_F (Programs, everyProgramWritesItsThreeValuesAndNothingElse)
{
    // These three belong to no program. They are moved to values that the loop can recognise, so a
    // program that touched one of them would show.
    set ("bypass", 1.0f);
    set ("inTrim", -4.5f);
    set ("saturate", 1.0f);

    // From program 7 backwards, so that each selection is a change of program.
    for (int i = 7; i >= 0; --i)
    {
        const auto& row = programRows[i];
        // No program has a finish of 9.9, so the value found afterwards must have been written by
        // this selection.
        set ("finish", 9.9f);
        processor->setCurrentProgram (row.index);
        EXPECT_EQ (processor->getCurrentProgram(), row.index);
        expectControls (row.finish, row.balance, static_cast<float> (row.bounceFor));
        EXPECT_NEAR (plain ("bypass"), 1.0f, 1.0e-6f);
        EXPECT_NEAR (plain ("inTrim"), -4.5f, 1.0e-4f);
        EXPECT_NEAR (plain ("saturate"), 1.0f, 1.0e-6f);
    }
}

TEST_F (Programs, selectingIsThreeGesturesInOrderAndOneUndoStep)
{
    const testsupport::GestureLog log (*processor);
    processor->setCurrentProgram (2);

    // Each parameter is begun, set and ended before the next one starts. The third gesture appears
    // although bounceFor is already 0, so a program writes a value even when it does not change.
    EXPECT_EQ (log.sequence(), "b0 v0 e0 b1 v1 e1 b2 v2 e2");
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    expectControls (5.5f, 3.0f, 0.0f);
    EXPECT_EQ (processor->parameters.getParameter ("balance")->getCurrentValueAsText(), "Shine 3.0");
    EXPECT_EQ (processor->parameters.getParameter ("bounceFor")->getCurrentValueAsText(), "Streaming");

    // Runs the posted commit. The first undo then takes back all the values together, and the
    // second finds nothing, which proves there was a single step.
    testsupport::pumpPendingMessages();
    EXPECT_TRUE (processor->getParamUndo()->undo());
    expectControls (5.0f, 0.0f, 0.0f);
    EXPECT_FALSE (processor->getParamUndo()->undo());
}

TEST_F (Programs, toMasteringAndBackToDefault)
{
    processor->setCurrentProgram (7);
    EXPECT_EQ (processor->parameters.getParameter ("bounceFor")->getCurrentValueAsText(), "Mastering");

    processor->setCurrentProgram (0);
    EXPECT_EQ (processor->parameters.getParameter ("bounceFor")->getCurrentValueAsText(), "Streaming");
    expectControls (5.0f, 0.0f, 0.0f);
}

TEST_F (Programs, reselectingTheCurrentProgramDoesNothing)
{
    processor->setCurrentProgram (2);
    // Moves finish away from the program's 5.5; a selection that wrote again would bring 5.5 back.
    // The log starts after this, so it must stay empty.
    set ("finish", 8.0f);

    const testsupport::GestureLog log (*processor);
    processor->setCurrentProgram (2);
    EXPECT_TRUE (log.events.empty());
    EXPECT_NEAR (plain ("finish"), 8.0f, 1.0e-4f);

    // Program 0 is current from the start, so selecting it first does nothing either.
    const auto fresh = std::make_unique<MZ48AudioProcessor>();
    auto* finish = fresh->parameters.getParameter ("finish");
    finish->setValueNotifyingHost (finish->convertTo0to1 (8.0f));
    fresh->setCurrentProgram (0);
    EXPECT_NEAR (finish->convertFrom0to1 (finish->getValue()), 8.0f, 1.0e-4f);
}

TEST_F (Programs, outOfRangeIndicesDoNothing)
{
    processor->setCurrentProgram (3);
    const testsupport::GestureLog log (*processor);
    // The last entry is the smallest 32-bit int, written as a subtraction because 2147483648 does
    // not fit in an int. Unlike getProgramName(), selecting -1 must not count as program 0: finish
    // is 5.0 in both programs, but a balance of -2 tells them apart.
    for (const int index : { -1, 8, 100, -2147483647 - 1 })
    {
        processor->setCurrentProgram (index);
        EXPECT_EQ (processor->getCurrentProgram(), 3) << index;
    }
    EXPECT_TRUE (log.events.empty());
    expectControls (5.0f, -2.0f, 0.0f);
}
