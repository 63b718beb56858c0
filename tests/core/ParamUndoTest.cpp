/*
 * Checks what the processor's parameter undo records as one step, by replaying gestures as an
 * editor or a host would make them. The main part is a table in which each case is a list of small
 * actions, run in order on a fresh processor. Commits are posted to the message loop, so where a
 * case pumps that loop decides which gestures share a step. The tests at the end cover the log of
 * an undo, the size limit of the history and a commit that outlives its processor.
 */
#include "core/MZ48AudioProcessor.h"

#include "support/GestureLog.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** A processor and the gestures an editor or a host would make on it. */
struct Editing
{
    std::unique_ptr<MZ48AudioProcessor> processor = std::make_unique<MZ48AudioProcessor>();

    juce::RangedAudioParameter& parameter (const char* id) { return *processor->parameters.getParameter (id); }

    float plain (const char* id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    void begin (const char* id) { parameter (id).beginChangeGesture(); }
    void end (const char* id) { parameter (id).endChangeGesture(); }
    void set (const char* id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // One complete gesture. Calling set() alone moves the value without a gesture, as automation
    // does.
    void drag (const char* id, float to)
    {
        begin (id);
        set (id, to);
        end (id);
    }

    bool undo() { return processor->getParamUndo()->undo(); }
    bool redo() { return processor->getParamUndo()->redo(); }

    // Saves the state and loads it straight back, so the parameter values stay as they are and any
    // effect seen comes from the load itself.
    void reloadOwnState()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    /** Lets the processor's 125 ms timer write an automatic trim, as after a lock. */
    bool automaticTrim (float trimDb)
    {
        processor->pendingAutoTrim = trimDb;
        // Runs the message loop, since the timer needs it, for at most 3000 ms, which is 24 timer
        // periods.
        return testsupport::pumpMessagesUntil ([&] { return processor->appliedAutoTrim.load() == trimDb; }, 3000);
    }
};

using Action = std::function<void (Editing&)>;

// This and the functions below only build an action; nothing happens until the test calls it with
// its processor. They capture the id as a pointer, so it must outlive the table, as a string
// literal does.
Action begin (const char* id)
{
    return [id] (Editing& e) { e.begin (id); };
}

Action end (const char* id)
{
    return [id] (Editing& e) { e.end (id); };
}

Action set (const char* id, float value)
{
    return [id, value] (Editing& e) { e.set (id, value); };
}

Action drag (const char* id, float to)
{
    return [id, to] (Editing& e) { e.drag (id, to); };
}

/** Runs the message loop, so every posted commit has run. */
Action pump()
{
    return [] (Editing&) { testsupport::pumpPendingMessages(); };
}

// The argument says whether there should be a step to undo; false is how a case proves that the
// history is empty.
Action undo (bool expected)
{
    return [expected] (Editing& e) { EXPECT_EQ (e.undo(), expected) << "undo"; };
}

Action redo (bool expected)
{
    return [expected] (Editing& e) { EXPECT_EQ (e.redo(), expected) << "redo"; };
}

Action expect (const char* id, float value)
{
    return [id, value] (Editing& e) { EXPECT_NEAR (e.plain (id), value, 1.0e-4f) << id; };
}

// ASSERT_TRUE only leaves this lambda, so the test that runs the actions has to check for a fatal
// failure itself.
Action automaticTrim (float trimDb)
{
    return [trimDb] (Editing& e) { ASSERT_TRUE (e.automaticTrim (trimDb)); };
}

Action reloadOwnState()
{
    return [] (Editing& e) { e.reloadOwnState(); };
}

/** A whole drag made from a thread other than the message thread, as some hosts do. */
Action dragFromAnotherThread (const char* id, float to)
{
    // Joined at once, so the drag is over before the next action and the reference to e stays
    // valid.
    return [id, to] (Editing& e) { std::thread ([&e, id, to] { e.drag (id, to); }).join(); };
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct UndoCase
{
    const char* name;
    std::vector<Action> actions;
};

// The cases count on the starting values: finish 5, the others 0. A pump() between two drags
// closes the first step; without it they merge. In dragStartingBeforeTheLastCommitRanJoinsIt,
// balance begins before the commit for finish has run, so that commit leaves the step open and one
// undo restores both finish 5 and balance 0. A final undo (false) shows that no further step was
// recorded.
const UndoCase undoCases[] = {
    { "oneDragIsOneStep",
      { drag ("finish", 6.0f), pump(), undo (true), expect ("finish", 5.0f), pump(), undo (false), redo (true),
        expect ("finish", 6.0f), redo (false) } },
    { "dragThatReturnsToItsStartRecordsNothing",
      { begin ("finish"), set ("finish", 6.0f), set ("finish", 5.0f), end ("finish"), pump(), undo (false),
        expect ("finish", 5.0f) } },
    { "bypassIsIgnored",
      { drag ("bypass", 1.0f), pump(), undo (false), expect ("bypass", 1.0f) } },
    { "automaticTrimAloneIsOneStep",
      { automaticTrim (-3.0f), expect ("inTrim", -3.0f), pump(), undo (true), expect ("inTrim", 0.0f),
        undo (false) } },
    { "automaticTrimJoinsAnOpenDrag",
      { begin ("finish"), set ("finish", 6.0f), automaticTrim (-3.0f), expect ("inTrim", -3.0f), end ("finish"),
        pump(), undo (true), expect ("finish", 5.0f), expect ("inTrim", 0.0f), undo (false) } },
    { "undoAfterAStateLoadFindsNothing",
      { drag ("finish", 6.0f), pump(), reloadOwnState(), undo (false), redo (false), expect ("finish", 6.0f) } },
    { "firstBurstAfterAStateLoadIsDropped",
      { drag ("finish", 6.0f), pump(), reloadOwnState(), drag ("balance", 2.0f), pump(), undo (false),
        expect ("balance", 2.0f), drag ("balance", 3.0f), pump(), undo (true), expect ("balance", 2.0f) } },
    { "undoBeforeThePostedCommitRan",
      { drag ("finish", 6.0f), undo (true), expect ("finish", 5.0f), pump(), redo (true), expect ("finish", 6.0f),
        undo (true), undo (false) } },
    { "dragStartingBeforeTheLastCommitRanJoinsIt",
      { drag ("finish", 6.0f), begin ("balance"), set ("balance", 2.0f), pump(), end ("balance"), pump(),
        undo (true), expect ("finish", 5.0f), expect ("balance", 0.0f), undo (false) } },
    { "overlappingGesturesAreOneStep",
      { begin ("finish"), begin ("balance"), set ("finish", 6.0f), end ("finish"), set ("balance", 2.0f),
        end ("balance"), pump(), undo (true), expect ("finish", 5.0f), expect ("balance", 0.0f), undo (false) } },
    { "twoDragsAreTwoSteps",
      { drag ("finish", 6.0f), pump(), drag ("saturate", 1.0f), pump(), undo (true), expect ("saturate", 0.0f),
        expect ("finish", 6.0f), undo (true), expect ("finish", 5.0f), undo (false) } },
    { "aNewStepDiscardsWhatCouldBeRedone",
      { drag ("finish", 6.0f), pump(), drag ("finish", 7.0f), pump(), undo (true), drag ("bounceFor", 1.0f),
        pump(), redo (false), undo (true), expect ("bounceFor", 0.0f), expect ("finish", 6.0f), undo (true),
        expect ("finish", 5.0f) } },
    { "anEndWithoutABeginIsIgnored",
      { end ("finish"), drag ("finish", 6.0f), pump(), undo (true), expect ("finish", 5.0f), undo (false) } },
    { "gesturesFromAnotherThreadAreIgnored",
      { dragFromAnotherThread ("finish", 6.0f), pump(), undo (false), expect ("finish", 6.0f) } },
    { "automationWithoutGesturesIsIgnored",
      { set ("finish", 6.0f), pump(), undo (false), expect ("finish", 6.0f) } },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UndoCase; failures then print the case's name.
void PrintTo (const UndoCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParamUndoSequence : public ::testing::TestWithParam<UndoCase>
{
};
} // namespace

TEST_P (ParamUndoSequence, recordsWhatTheGesturesMoved)
{
    Editing editing;
    for (const auto& action : GetParam().actions)
    {
        action (editing);
        // Stops the sequence once an action has failed fatally, because the later ones build on
        // its result.
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P (Gestures, ParamUndoSequence, ::testing::ValuesIn (undoCases),
                          [] (const ::testing::TestParamInfo<UndoCase>& row) { return std::string (row.param.name); });

TEST (ParamUndo, undoAndRedoAreOneGestureEachAndRecordNoStep)
{
    Editing editing;
    editing.drag ("finish", 6.0f);
    testsupport::pumpPendingMessages();

    // Attached after the drag, so it holds only the gestures that undo and redo make.
    const testsupport::GestureLog log (*editing.processor);
    ASSERT_TRUE (editing.undo());
    EXPECT_EQ (log.sequence(), "b0 v0 e0");
    // Runs any commit that the undo's own gesture may have posted; if it recorded a step, the redo
    // below would be lost.
    testsupport::pumpPendingMessages();

    ASSERT_TRUE (editing.redo());
    EXPECT_EQ (log.sequence(), "b0 v0 e0 b0 v0 e0");
    testsupport::pumpPendingMessages();
    EXPECT_NEAR (editing.plain ("finish"), 6.0f, 1.0e-4f);

    // Neither wrote a step of its own: one undo back, and the redo is still there.
    EXPECT_TRUE (editing.undo());
    EXPECT_FALSE (editing.undo());
    EXPECT_TRUE (editing.redo());
}

TEST (ParamUndo, historyKeepsThirtyThousandUnits)
{
    Editing editing;
    // More than the 1071 steps that fit, so the oldest ones must be dropped.
    constexpr int steps = 1200;
    for (int i = 0; i < steps; ++i)
    {
        // Alternates between 6 and 4 from a start of 5, so every drag ends on a new value; one
        // that did not would record no step.
        editing.drag ("finish", i % 2 == 0 ? 6.0f : 4.0f);
        // Commits at once, which keeps the drags from merging into a single step while the message
        // loop is not running.
        editing.processor->getParamUndo()->commitPending();
    }
    testsupport::pumpPendingMessages();

    // One change is 12 + 16 = 28 units; 1071 steps are 29988 units, one more would pass 30000.
    int undone = 0;
    while (editing.undo())
        ++undone;
    // The division is between integers: 30000 / 28 = 1071, with 12 units left over.
    EXPECT_EQ (undone, 30000 / 28);
}

TEST (ParamUndo, aCommitStillQueuedWhenTheProcessorGoesDoesNothing)
{
    Editing editing;
    editing.drag ("finish", 6.0f);
    // Destroys the processor while the commit posted by the drag is still queued; the pump then
    // delivers it. There is no value left to compare, so the test passes by getting to its end.
    editing.processor.reset();
    testsupport::pumpPendingMessages();
    SUCCEED();
}
