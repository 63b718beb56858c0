// The editor as a host shows it: size from the saved width, scaled layout, keys, clicks and closing.

#include "EditorTestSupport.h"
#include "UiTestSupport.h"
#include "support/LenientXErrors.h"
#include "ui/PaintHelpers.h"

namespace
{

using editortest::EditorFixture;

// Builds the editor on a processor and checks both sides of an action: what the widgets show, and
// what reaches the parameters, the request flags and the trace. EditorFixture supplies processor,
// editor and trace; a test calls makeEditor for an editor whose content is still hidden, or
// makeShownEditor where it clicks or drags. Widgets are reached through peerOf and get their mouse
// events by direct calls. Work the editor posts waits until messages are pumped, so the order of
// key presses and pumping matters. EditorOnDesktop adds a real window for the tick and focus
// tests.
class EditorFrame : public EditorFixture
{
};

TEST_F (EditorFrame, SizeComesFromTheSavedWidthWithinTheLimits)
{
    struct Case
    {
        int saved, width, height;
    };
    // Zero and negative widths mean nothing was saved and give the default 760. Other widths are
    // held between 570 and 1520, and the height follows the 760 to 460 shape: 1000 times 460 / 760
    // is 605.3, so 605.
    const Case table[]{
        {0, 760, 460},     {400, 570, 345}, {5000, 1520, 920}, {-20, 760, 460},
        {1000, 1000, 605}, {570, 570, 345}, {1520, 1520, 920}, {1140, 1140, 690},
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.saved);
        // The width has to be in the processor before makeEditor, because the editor takes its
        // size from it while it is built.
        processor->uiWidth = c.saved;
        makeEditor();
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        // Applying the limits already resized to the minimum; the chosen width is what stays.
        EXPECT_EQ (processor->uiWidth.load(), c.width);
        // The editor goes before the next width is stored, so each case is a new opening and not a
        // resize of the last one.
        editor.reset();
    }
}

TEST_F (EditorFrame, ResizeLimitsAndAspectRatio)
{
    makeEditor();
    auto* constrainer = editor->getConstrainer();
    // The pointer is used on the next line, so a missing constrainer must end the test.
    ASSERT_NE (constrainer, nullptr);
    // The limits are 0.75 and 2 times the 760 by 460 design, so both ends keep its aspect ratio.
    EXPECT_EQ (constrainer->getMinimumWidth(), 570);
    EXPECT_EQ (constrainer->getMinimumHeight(), 345);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1520);
    EXPECT_EQ (constrainer->getMaximumHeight(), 920);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 760.0 / 460.0);
    EXPECT_TRUE (editor->isResizable());

    // This request is too wide, too low and of the wrong shape all at once. The ratio is compared
    // with a tolerance because width and height are whole pixels.
    editor->setBoundsConstrained ({0, 0, 2000, 300});
    EXPECT_LE (editor->getWidth(), 1520);
    EXPECT_NEAR (editor->getWidth() / static_cast<double> (editor->getHeight()), 760.0 / 460.0, 0.01);
}

TEST_F (EditorFrame, ChildrenSitAtTheirDesignBounds)
{
    makeEditor();
    struct Case
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
        bool visible;
    };
    // Bounds are in the 760 by 460 design space, not in window pixels. The ready panel starts
    // hidden and takes the right side at full height (368 + 392 = 760), so once open it lies over
    // part of the other widgets.
    const Case table[]{
        {&peerOf (*editor).finishKnob, {172, 54, 192, 212}, true},
        {&peerOf (*editor).balanceKnob, {418, 88, 140, 152}, true},
        {&peerOf (*editor).inMeter, {22, 26, 92, 250}, true},
        {&peerOf (*editor).outMeter, {646, 26, 92, 250}, true},
        {&peerOf (*editor).activityStrip, {24, 302, 712, 50}, true},
        {&peerOf (*editor).levelPill, {270, 390, 128, 30}, true},
        {&peerOf (*editor).checksPill, {408, 390, 190, 30}, true},
        {&peerOf (*editor).comparePill, {608, 390, 128, 30}, true},
        {&peerOf (*editor).readyPanel, {368, 0, 392, 460}, false},
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.bounds.toString());
        // The widgets must be children of the content, not of the editor, because scaling the
        // content is what scales them.
        EXPECT_EQ (c.child->getParentComponent(), &editor->getContent());
        EXPECT_EQ (c.child->getBounds(), c.bounds);
        EXPECT_EQ (c.child->isVisible(), c.visible);
    }
    // The dia values are smaller than the knobs' widths: 172 in 192 and 112 in 140. A change to
    // the bounds above may need a change here as well.
    EXPECT_EQ (static_cast<int> (editor->getFinishKnob().getProperties()["dia"]), 172);
    EXPECT_EQ (static_cast<int> (editor->getBalanceKnob().getProperties()["dia"]), 112);
    EXPECT_EQ (static_cast<double> (editor->getFinishKnob().getProperties()["valueSize"]), 20.0);
    EXPECT_EQ (static_cast<double> (editor->getBalanceKnob().getProperties()["valueSize"]), 15.0);
    EXPECT_EQ (editor->getFinishKnob().getTextBoxWidth(), 120);
    EXPECT_EQ (editor->getBalanceKnob().getTextBoxWidth(), 140);
    EXPECT_EQ (editor->getFinishKnob().getTextBoxHeight(), 28);
    EXPECT_EQ (editor->getFinishKnob().getTitle(), "Finish");
    EXPECT_EQ (editor->getBalanceKnob().getTitle(), "Weight and Shine");
    EXPECT_EQ (editor->getInMeter().getTitle(), "In");
    EXPECT_TRUE (editor->getInMeter().isDraggable());
    EXPECT_FALSE (editor->getOutMeter().isDraggable());
}

TEST_F (EditorFrame, ContentIsScaledNotLaidOutAgain)
{
    makeEditor();
    // 1140 is 1.5 times 760. The content and the knob keep their design bounds, and the scale
    // shows when the area is mapped to the window: 172, 54, 192, 212 become 258, 81, 288, 318.
    editor->setSize (1140, 690);
    EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 760, 460));
    EXPECT_EQ (editor->getFinishKnob().getBounds(), juce::Rectangle<int> (172, 54, 192, 212));
    // getLocalArea takes component transforms into account, which getBounds does not, so this is
    // the size the user sees.
    const auto inWindow = editor->getLocalArea (&editor->getFinishKnob(), editor->getFinishKnob().getLocalBounds());
    EXPECT_EQ (inWindow, juce::Rectangle<int> (258, 81, 288, 318));
    EXPECT_EQ (processor->uiWidth.load(), 1140);

    // At 0.75 the panel maps to 368 * 0.75 = 276 and 392 * 0.75 = 294. It still reaches the right
    // edge, as 276 + 294 = 570.
    editor->setSize (570, 345);
    EXPECT_EQ (editor->getLocalArea (&editor->getReadyPanel(), editor->getReadyPanel().getLocalBounds()),
               juce::Rectangle<int> (276, 0, 294, 345));
    EXPECT_EQ (processor->uiWidth.load(), 570);
}

TEST_F (EditorFrame, BalanceShowsItsWordsAndKnobsResetOnDoubleClick)
{
    makeEditor();
    EXPECT_EQ (peerOf (*editor).balanceKnob.getTextFromValue (0.0), balanceValueToText (0.0f));
    EXPECT_EQ (peerOf (*editor).balanceKnob.getTextFromValue (-3.0), balanceValueToText (-3.0f));
    EXPECT_EQ (editor->getFinishKnob().getDoubleClickReturnValue(), 5.0);
    EXPECT_TRUE (editor->getFinishKnob().isDoubleClickReturnEnabled());
    EXPECT_EQ (editor->getBalanceKnob().getDoubleClickReturnValue(), 0.0);

    // Both parameters are moved off their defaults first, or the double-click would have nothing
    // to change.
    setPlain (paramId::finish, 8.0f);
    setPlain (paramId::balance, 4.0f);
    EXPECT_EQ (editor->getFinishKnob().getValue(), 8.0);
    for (auto* knob : {&peerOf (*editor).finishKnob, &peerOf (*editor).balanceKnob})
    {
        // The point falls inside both knobs, as the smaller one is 140 by 152.
        const juce::Point<float> centre (96.0f, 80.0f);
        knob->mouseDoubleClick (uitest::mouseEvent (*knob, centre, centre, juce::ModifierKeys::leftButtonModifier, 2));
    }
    EXPECT_FLOAT_EQ (plain (paramId::finish), 5.0f);
    EXPECT_FLOAT_EQ (plain (paramId::balance), 0.0f);
}

TEST_F (EditorFrame, UndoKeys)
{
    makeEditor();
    using juce::ModifierKeys;
    struct Case
    {
        int key;
        int mods;
        bool handled;
        const char* line;
    };
    // Ctrl is required, Shift turns undo into redo, and Alt makes the editor refuse the key. Both
    // cases of the letter are listed because a key press may carry either one. With no edits made,
    // a handled key still writes a line saying there was nothing to do.
    const Case table[]{
        {'z', ModifierKeys::ctrlModifier, true, "undo (nothing to undo)"},
        {'Z', ModifierKeys::ctrlModifier, true, "undo (nothing to undo)"},
        {'z', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, true, "redo (nothing to redo)"},
        {'Z', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, true, "redo (nothing to redo)"},
        {'z', ModifierKeys::ctrlModifier | ModifierKeys::altModifier, false, nullptr},
        {'z', 0, false, nullptr},
        {'z', ModifierKeys::shiftModifier, false, nullptr},
        {'y', ModifierKeys::ctrlModifier, false, nullptr},
        {'x', ModifierKeys::ctrlModifier, false, nullptr},
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (juce::String::charToString (static_cast<juce::juce_wchar> (c.key)) + " " + juce::String (c.mods));
        // The trace already holds the lines from construction and earlier cases, so the check is
        // on its growth: one line for a handled key, none for a refused one. A refused key returns
        // false, so it can go on to the host.
        const auto before = trace->lines().size();
        EXPECT_EQ (editor->keyPressed (juce::KeyPress (c.key, ModifierKeys (c.mods), 0)), c.handled);
        const auto lines = trace->lines();
        if (c.line != nullptr)
        {
            ASSERT_EQ (lines.size(), before + 1);
            EXPECT_EQ (lines[lines.size() - 1], c.line);
        }
        else
        {
            EXPECT_EQ (lines.size(), before);
        }
    }
}

TEST_F (EditorFrame, CtrlZUndoesAKnobDragAndCtrlShiftZRedoesIt)
{
    // The shown editor is needed here because the drag goes through the knob's own mouse handling.
    makeShownEditor();
    auto& knob = peerOf (*editor).finishKnob;
    ASSERT_FLOAT_EQ (plain (paramId::finish), 5.0f);

    const juce::Point<float> start (96.0f, 80.0f), end (96.0f, 54.0f); // 26 px up: one tenth of the travel
    knob.mouseDown (uitest::mouseEvent (knob, start, start));
    knob.mouseDrag (uitest::mouseEvent (knob, end, start));
    knob.mouseUp (uitest::mouseEvent (knob, end, start));
    // The value reached is kept because the drag is only near 6.0, while redo must bring back
    // exactly what was there.
    const float dragged = plain (paramId::finish);
    EXPECT_NEAR (dragged, 6.0f, 0.05f);

    // Straight after the release: the posted commit has not run, so the key commits it first.
    const auto ctrlZ = juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0);
    // No messages are pumped between the release and this key. An undo that ignored the waiting
    // commit would find no step and leave the knob near 6.0.
    EXPECT_TRUE (editor->keyPressed (ctrlZ));
    EXPECT_FLOAT_EQ (plain (paramId::finish), 5.0f);
    EXPECT_EQ (knob.getValue(), 5.0);
    EXPECT_EQ (trace->lines()[trace->lines().size() - 1], "undo");

    // Pumping runs whatever the undo posted. If that were recorded as a new edit, it would clear
    // the redo step and the next key would find nothing.
    testsupport::pumpPendingMessages();
    EXPECT_TRUE (editor->keyPressed (
        juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FLOAT_EQ (plain (paramId::finish), dragged);
    EXPECT_EQ (trace->lines()[trace->lines().size() - 1], "redo");

    // The undo and redo themselves are no new steps.
    testsupport::pumpPendingMessages();
    // The first press takes back the redone drag and the second must find an empty history. Had
    // the undo or the redo been stored as a step, the second press would have had something to
    // undo.
    EXPECT_TRUE (editor->keyPressed (ctrlZ));
    EXPECT_TRUE (editor->keyPressed (ctrlZ));
    EXPECT_EQ (trace->lines()[trace->lines().size() - 1], "undo (nothing to undo)");
    EXPECT_FLOAT_EQ (plain (paramId::finish), 5.0f);
}

TEST_F (EditorFrame, LevelPillAsksForWhatTheLearnerCanDo)
{
    makeShownEditor();
    struct Case
    {
        mz48::LearnState learnState;
        bool lock, reset;
    };
    // A click while waiting asks for nothing, while listening it asks for a lock, and once locked
    // it asks for a reset.
    const Case table[]{
        {mz48::learnWaiting, false, false}, {mz48::learnListening, true, false}, {mz48::learnLocked, false, true}};
    auto& pill = peerOf (*editor).levelPill;
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.learnState);
        // The pill raises these flags and nothing in this test takes them down. Without the
        // clearing, the lock request from the listening case would still be set in the locked
        // case.
        processor->lockLearningRequest = false;
        processor->resetLearningRequest = false;
        processor->learnState = c.learnState;
        const juce::Point<float> p (60.0f, 15.0f);
        // The release alone triggers the pill, so no press is sent first.
        pill.mouseUp (uitest::mouseEvent (pill, p, p));
        EXPECT_EQ (processor->lockLearningRequest.load(), c.lock);
        EXPECT_EQ (processor->resetLearningRequest.load(), c.reset);
    }
}

TEST_F (EditorFrame, SaturateClicksAreSeparateGestures)
{
    makeShownEditor();
    // Counts the gesture calls a host would receive. The two empty overrides are there because the
    // listener interface declares those methods pure virtual.
    struct Gestures : juce::AudioProcessorListener
    {
        int begun = 0, ended = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    } gestures;
    processor->addListener (&gestures);

    const float first = plain (paramId::saturate);
    // The strip's callback is called directly, so the test covers what the editor does with a
    // click and not where on the strip the click has to land.
    peerOf (*editor).activityStrip.onSaturateClick();
    EXPECT_NE (plain (paramId::saturate), first);
    peerOf (*editor).activityStrip.onSaturateClick();
    EXPECT_EQ (plain (paramId::saturate), first);
    // Two clicks must give two closed begin and end pairs. A gesture held open across clicks would
    // join them into one for the host.
    EXPECT_EQ (gestures.begun, 2);
    EXPECT_EQ (gestures.ended, 2);
    // The listener is a local and the processor outlives the test body, so it has to be removed
    // before it goes out of scope.
    processor->removeListener (&gestures);
}

TEST_F (EditorFrame, InTrimReadoutFollowsTheParameter)
{
    makeEditor();
    EXPECT_EQ (editor->getInMeter().readout, "0.0 dB"); // written before the first paint
    const auto minus = mz48ui::minusSign();

    setPlain (paramId::inTrim, -3.0f);
    // The readout uses the typographic minus from minusSign, so a plain hyphen in the expected
    // text would not match.
    EXPECT_EQ (editor->getInMeter().readout, minus + "3.0 dB");
    EXPECT_FLOAT_EQ (editor->getInMeter().value, -3.0f);
    setPlain (paramId::inTrim, -6.5f);
    EXPECT_EQ (editor->getInMeter().readout, minus + "6.5 dB");

    // The parameter moves in tenths of a dB, so the rounding edge is reached through the callback.
    peerOf (*editor).showInTrim (-0.05f);
    EXPECT_EQ (editor->getInMeter().readout, "0.0 dB");
    // -0.05 reads as 0.0 with no minus, and -0.06 is the first value here that shows one. The sign
    // must follow the rounded number, or the meter would show a negative zero.
    peerOf (*editor).showInTrim (-0.06f);
    EXPECT_EQ (editor->getInMeter().readout, minus + "0.1 dB");
}

TEST_F (EditorFrame, ComparePillTogglesCompare)
{
    makeShownEditor();
    auto& pill = peerOf (*editor).comparePill;
    const juce::Point<float> p (60.0f, 15.0f);
    // Compare is on after the first release and off after the second, so the pill works as a
    // switch and not as a hold button.
    pill.mouseUp (uitest::mouseEvent (pill, p, p));
    EXPECT_TRUE (processor->compareOn.load());
    pill.mouseUp (uitest::mouseEvent (pill, p, p));
    EXPECT_FALSE (processor->compareOn.load());
}

TEST_F (EditorFrame, ChecksPillOpensAndClosesThePanel)
{
    makeShownEditor();
    auto& pill = peerOf (*editor).checksPill;
    EXPECT_EQ (pill.getTooltip(),
               "Is this mix ready to send? Opens the checks, and Bouncing for: Streaming or Mastering.");
    const juce::Point<float> p (60.0f, 15.0f);
    pill.mouseUp (uitest::mouseEvent (pill, p, p));
    EXPECT_TRUE (editor->isChecksOpen());
    EXPECT_TRUE (editor->getReadyPanel().isVisible());
    // Listening is turned on while the panel is open, because closing the panel must also bring
    // the normal sound back. Otherwise the user would keep hearing a listen mode with its controls
    // out of sight.
    processor->listenMode = mz48::listenDeHarshRemoval;
    pill.mouseUp (uitest::mouseEvent (pill, p, p));
    EXPECT_FALSE (editor->isChecksOpen());
    EXPECT_FALSE (editor->getReadyPanel().isVisible());
    EXPECT_EQ (processor->listenMode.load(), mz48::listenNormal);
}

TEST_F (EditorFrame, ClosingTheEditorEndsListeningAndTracesLast)
{
    makeShownEditor();
    peerOf (*editor).setChecksOpen (true);
    processor->listenMode = mz48::listenAfterStreaming;
    // The editor is destroyed with the panel open and a listen mode on. The processor lives on, so
    // a mode left behind would go on changing what is heard.
    editor.reset();
    EXPECT_EQ (processor->listenMode.load(), mz48::listenNormal);

    const auto lines = trace->lines();
    // indexOf gives -1 for a missing line, so the check that follows must pass before the position
    // means anything.
    const auto closed = lines.indexOf ("editor: closed");
    ASSERT_GE (closed, 0);
    // The destroyed line has to be the very last one: any line after it would mean that part of
    // the editor was still at work.
    EXPECT_EQ (lines[lines.size() - 1], "editor: fully destroyed");
    EXPECT_LT (closed, lines.size() - 1);
}

TEST_F (EditorFrame, ConstructionTracesInOrder)
{
    makeEditor();
    const auto lines = trace->lines();
    const auto creating = lines.indexOf ("editor: creating");
    const auto body = lines.indexOf ("editor: constructor body done");
    const auto created = lines.indexOf ("editor: created");
    // Checking that the first position is at least 0 and that the others rise also proves that
    // none of the three lines is missing.
    EXPECT_GE (creating, 0);
    EXPECT_GT (body, creating);
    EXPECT_GT (created, body);
    // Construction leaves the content hidden and the timer running; a later tick is what reveals
    // it.
    EXPECT_FALSE (editor->getContent().isVisible());
    EXPECT_FALSE (editor->isShown());
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 33);
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
    // Keyboard focus is wanted but not taken by the usual click handling. The clickFocus listener
    // does that, so it can hold back until the content is shown.
    EXPECT_FALSE (editor->getFinishKnob().getMouseClickGrabsKeyboardFocus());
    EXPECT_FALSE (editor->getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (&editor->getFinishKnob().getLookAndFeel(), &editor->getLook());
}

TEST_F (EditorFrame, TheTooltipWindowIsThereOnlyWhileTheMouseIsOverTheEditor)
{
    makeEditor();
    EXPECT_FALSE (editor->hasTooltipWindow());
    auto peer = peerOf (*editor);
    const juce::Point<float> p (5.0f, 5.0f);

    // The hover listener gets the events of the child widgets, so entering a knob counts as
    // entering the editor.
    peer.hoverTips.mouseEnter (uitest::mouseEvent (peer.finishKnob, p, p, {}));
    ASSERT_TRUE (editor->hasTooltipWindow());
    const juce::TooltipWindow* tips = nullptr;
    // The window is looked for among the editor's own children, since a tooltip window on the
    // desktop would not appear there and would not use the editor's look.
    for (auto* child : editor->getChildren())
        if (auto* t = dynamic_cast<juce::TooltipWindow*> (child))
            tips = t;
    ASSERT_NE (tips, nullptr) << "the tips are drawn inside the editor, by its look";
    EXPECT_EQ (&tips->getLookAndFeel(), &editor->getLook());

    // Entering the next widget keeps it; the mouse is nowhere over the editor here, so a leave
    // takes it away.
    peer.hoverTips.mouseEnter (uitest::mouseEvent (peer.balanceKnob, p, p, {}));
    EXPECT_TRUE (editor->hasTooltipWindow());
    peer.hoverTips.mouseExit (uitest::mouseEvent (peer.balanceKnob, p, p, {}));
    EXPECT_FALSE (editor->hasTooltipWindow());
    // The window must also be gone from the child list, not just be reported as gone.
    for (auto* child : editor->getChildren())
        EXPECT_EQ (dynamic_cast<juce::TooltipWindow*> (child), nullptr);
}

/** The editor on the (virtual) desktop, so that it can hold the keyboard focus. */
class EditorOnDesktop : public EditorFixture
{
protected:
    void show()
    {
        // The error handler goes in before the window is created, so it covers the calls that
        // window setup makes.
        testsupport::installLenientXErrorHandler();
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        // The window may appear some time after addToDesktop, so messages are pumped until it is
        // showing, for at most 2 seconds. Asking for focus before that could have no effect.
        testsupport::pumpMessagesUntil ([this] { return editor->isShowing(); }, 2000);
        editor->toFront (true);
        // The focus change arrives as a message too, so it gets 50 ms to come through.
        testsupport::pumpMessagesFor (50);
    }

    void clickOn (juce::Component& c)
    {
        const juce::Point<float> p (5.0f, 5.0f);
        // The press goes straight to the focus listener, with the clicked component as its source.
        // The component's own mouse handling does not run, so a focus change comes from the
        // listener.
        peerOf (*editor).clickFocus.mouseDown (uitest::mouseEvent (c, p, p));
    }

    void TearDown() override
    {
        // The window is taken off the desktop before the fixture cleans up. The check is for a
        // test that has already closed its editor.
        if (editor != nullptr)
            editor->removeFromDesktop();
        EditorFixture::TearDown();
    }
};

TEST_F (EditorOnDesktop, ItsWindowsVerticalBlankRunsTheTickAndTheTimerRests)
{
    ASSERT_TRUE (waitForWarmFonts());
    makeEditor();
    show();
    const auto& pacer = editor->getTickPacer();
    // The result is kept and not asserted, because outside Linux the pacer may not start within 3
    // seconds. The timer then has to carry the tick.
    const bool paced = testsupport::pumpMessagesUntil ([&] { return pacer.isPacing(); }, 3000);
#if JUCE_LINUX
    // A Linux window's vertical blank always comes, from the framework's own timer.
    ASSERT_TRUE (paced);
    // The virtual display names no refresh rate: it was given the tick's.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor->getScreenBounds());
    ASSERT_NE (display, nullptr);
    ASSERT_TRUE (display->verticalFrequencyHz.has_value());
    EXPECT_NEAR (*display->verticalFrequencyHz, 1000.0 / 33.0, 1e-9);
#endif
    // Either way one of the two runs the tick, never both.
    EXPECT_NE (paced, editor->isTimerRunning());
    // Counting three more ticks shows that the chosen source really drives the editor, whatever
    // the tick had reached by then.
    const int before = editor->getTick();
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return editor->getTick() >= before + 3; }, 3000));
    EXPECT_TRUE (editor->isShown());
}

TEST_F (EditorOnDesktop, AClickGivesTheEditorTheFocusOnceShown)
{
    ASSERT_TRUE (waitForWarmFonts());
    makeEditor();
    peerOf (*editor).tickByHandOnly(); // the loop pumped below would tick it
    show();
    ASSERT_TRUE (editor->isShowing());
    // isShowing is about the window on the screen and isShown about the revealed content. The test
    // needs the moment between the two.
    ASSERT_FALSE (editor->isShown());

    // Before the content is revealed, clicks do not move the focus.
    juce::TextEditor elsewhere;
    editor->addAndMakeVisible (elsewhere);
    elsewhere.grabKeyboardFocus();
    // Without real keyboard focus the checks below would say nothing about the editor, so the test
    // is skipped, not failed.
    if (!elsewhere.hasKeyboardFocus (false))
        GTEST_SKIP() << "the display gives this window no keyboard focus";
    clickOn (peerOf (*editor).finishKnob);
    EXPECT_TRUE (elsewhere.hasKeyboardFocus (false));

    // One tick by hand reveals the content; from here on a click may move the focus.
    editor->timerCallback();
    ASSERT_TRUE (editor->isShown());
    clickOn (peerOf (*editor).finishKnob);
    EXPECT_TRUE (editor->hasKeyboardFocus (false));

    // A value box's text field keeps the focus it took.
    peerOf (*editor).finishKnob.showTextBox();
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (field, nullptr);
    clickOn (*field);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), field);
    // Passing true drops whatever was typed, so the knob keeps its value.
    peerOf (*editor).finishKnob.hideTextBox (true);

    // The focus is moved away again first, or the check after the pill's click would pass without
    // the click doing anything.
    elsewhere.grabKeyboardFocus();
    clickOn (peerOf (*editor).checksPill);
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
    editor->removeChildComponent (&elsewhere);
}

} // namespace
