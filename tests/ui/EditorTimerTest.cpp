// The editor's 33 ms tick, driven by hand: start-up reveal, smoothing, meters, pills and tooltips.

#include "EditorTestSupport.h"
#include "ui/EditorTexts.h"
#include "ui/PaintHelpers.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{

using editortest::EditorFixture;

/** Pretends the font warm-up is still running, and puts the real state back afterwards. */
class WarmUpStillRunning
{
public:
    // State 1 means running. The exchange hands back the old state as it writes the new one. The
    // real warm-up must be over before this is built, or its final 2 could arrive in between and
    // be overwritten by the saved 1.
    WarmUpStillRunning() : saved (mz48ui::fontWarmUpState.exchange (1)) {}
    // Runs on an early return from a failed ASSERT too, so later tests don't see a warm-up that
    // never ends.
    ~WarmUpStillRunning() { mz48ui::fontWarmUpState = saved; }

private:
    const int saved;
};

class EditorTimer : public EditorFixture
{
protected:
    // Stores the plain value straight into the parameter's atomic, without the gesture and host
    // notification of setPlain, so the next tick has to find the change by reading it.
    void setRaw (const char* id, float value) { processor->parameters.getRawParameterValue (id)->store (value); }
};

TEST_F (EditorTimer, WarmFontsRevealTheContentOnTheFirstTick)
{
    // The fonts must be warm before the editor exists, so that its first tick has nothing to wait
    // for and logs 0 ms.
    ASSERT_TRUE (waitForWarmFonts());
    makeEditor();
    EXPECT_FALSE (editor->getContent().isVisible());
    editor->timerCallback();
    EXPECT_TRUE (editor->isShown());
    EXPECT_TRUE (editor->getContent().isVisible());
    EXPECT_EQ (editor->getTick(), 1);

    const auto lines = trace->lines();
    const auto input = lines.indexOf ("editor: text input context unchanged (no window yet); background preload: " +
                                      mz48ui::backgroundPreloadStatus());
    const auto warm = lines.indexOf ("editor: fonts warm after 0 ms waiting; showing the window");
    EXPECT_GE (input, 0) << lines.joinIntoString ("\n");
    // The two lines must be neighbours: the input context is dealt with just before the window is
    // shown.
    EXPECT_EQ (warm, input + 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (trace->linesStartingWith ("editor: fonts still warming").isEmpty());
}

TEST_F (EditorTimer, StillWarmingFontsKeepTheContentHiddenForOneAndAHalfSeconds)
{
    ASSERT_TRUE (waitForWarmFonts());
    // Lives in the test body, so the real state is back before TearDown destroys the editor and
    // the processor.
    const WarmUpStillRunning warming;
    makeEditor();
    for (int i = 0; i < 5; ++i)
        editor->timerCallback();
    EXPECT_FALSE (editor->isShown());
    EXPECT_FALSE (editor->getContent().isVisible());
    // The first tick notes the start time, but the tick count stays at 0 while the content is
    // hidden.
    EXPECT_GT (editor->getStartMs(), 0.0);
    EXPECT_EQ (editor->getTick(), 0);

    // As if the first tick had been 1.5 s ago.
    peerOf (*editor).startMs -= 1500.0;
    editor->timerCallback();
    EXPECT_TRUE (editor->isShown());
    EXPECT_TRUE (editor->getContent().isVisible());

    const auto lines = trace->lines();
    const auto warning = lines.indexOf ("editor: fonts still warming after 1.5 s; showing the window anyway");
    ASSERT_GE (warning, 0);
    EXPECT_TRUE (lines[warning + 1].startsWith ("editor: text input context unchanged (no window yet)"));
    const auto warm = lines[warning + 2];
    // The logged wait is the 1500 ms taken off startMs plus the real time since the first tick, so
    // the prefix accepts 1500 to 1599.
    EXPECT_TRUE (warm.startsWith ("editor: fonts warm after 15")) << warm;
    EXPECT_TRUE (warm.endsWith (" ms waiting; showing the window")) << warm;
}

TEST_F (EditorTimer, StageActivityRisesFastAndFallsSlowly)
{
    makeShownEditor();
    processor->stageActivity[2] = 1.0f;
    // Going up, each tick closes half the gap to the target: 0 to 0.5, then 0.75, then 0.875.
    const float rising[]{0.5f, 0.75f, 0.875f};
    for (const float expected : rising)
    {
        editor->timerCallback();
        EXPECT_FLOAT_EQ (editor->getActivityStrip().stageLevels[2], expected);
        EXPECT_FLOAT_EQ (editor->getActivitySmoothed()[2], expected);
    }
    // Starts the fall from exactly 1 instead of the 0.875 reached above.
    peerOf (*editor).activitySmoothed[2] = 1.0f;
    processor->stageActivity[2] = 0.0f;
    // Going down, each tick keeps 0.88 of the level: 0.88 * 0.88 = 0.7744, and once more gives
    // 0.681472.
    const float falling[]{0.88f, 0.7744f, 0.681472f};
    for (const float expected : falling)
    {
        editor->timerCallback();
        EXPECT_FLOAT_EQ (editor->getActivityStrip().stageLevels[2], expected);
    }
    EXPECT_EQ (editor->getActivityStrip().stageLevels[0], 0.0f);
}

TEST_F (EditorTimer, StripIsActiveOnlyWithSignalAndNeitherCompareNorBypass)
{
    makeShownEditor();
    struct Case
    {
        bool signal, compare;
        float bypass;
        bool active;
    };
    const Case table[]{
        {true, false, 0.0f, true},
        {false, false, 0.0f, false},
        {true, true, 0.0f, false},
        {true, false, 1.0f, false},
    };
    // Each row sets all three inputs, so no row depends on what the one before left behind.
    for (const auto& c : table)
    {
        processor->signalPresent = c.signal;
        processor->compareOn = c.compare;
        setRaw (paramId::bypass, c.bypass);
        editor->timerCallback();
        EXPECT_EQ (editor->getActivityStrip().active, c.active) << c.signal << c.compare << c.bypass;
        const auto ab = editor->getComparePill().getText();
        // Either switch gives BYPASSED, and a missing signal alone does not. The third row runs on
        // tick 4, between two refreshes of the other pills, so this pill has to follow on the tick
        // itself.
        EXPECT_EQ (ab, c.compare || c.bypass > 0.5f ? "BYPASSED" : "COMPARE");
        EXPECT_EQ (editor->getComparePill().getColour(),
                   c.compare || c.bypass > 0.5f ? mz48ui::Palette::amber : mz48ui::Palette::idle);
        EXPECT_EQ (peerOf (*editor).comparePill.getTooltip(),
                   mz48ui::comparePillState (c.compare || c.bypass > 0.5f).tooltip);
        EXPECT_FALSE (editor->getComparePill().isPulsing());
    }
}

TEST_F (EditorTimer, SaturateLevelFollowsFinishPastASmallStep)
{
    makeShownEditor();
    setRaw (paramId::saturate, 1.0f);
    setRaw (paramId::finish, 5.0f);
    editor->timerCallback();
    EXPECT_TRUE (editor->getActivityStrip().saturateOn);
    // The level is finish / 10, so 5.0 gives 0.5.
    EXPECT_FLOAT_EQ (editor->getActivityStrip().saturateLevel, 0.5f);

    setRaw (paramId::finish, 5.03f);
    editor->timerCallback();
    // 5.03 would give 0.503, which is too close to the shown 0.5 to be taken over.
    EXPECT_FLOAT_EQ (editor->getActivityStrip().saturateLevel, 0.5f);
    setRaw (paramId::finish, 5.05f);
    editor->timerCallback();
    // The step is measured from the level last shown: 0.505 is 0.005 away from 0.5, but would be
    // only 0.002 from the 0.503 that was passed over.
    EXPECT_FLOAT_EQ (editor->getActivityStrip().saturateLevel, 0.505f);

    setRaw (paramId::saturate, 0.0f);
    editor->timerCallback();
    EXPECT_FALSE (editor->getActivityStrip().saturateOn);
}

TEST_F (EditorTimer, OutMarkAndReadoutFollowTheBounceTarget)
{
    makeShownEditor();
    const auto minus = mz48ui::minusSign();
    // Streaming is the target at start-up, and the revealing tick has already applied it to the
    // meter.
    EXPECT_EQ (editor->getOutMeter().mark, -1.0f);
    EXPECT_EQ (editor->getOutMeter().readout, minus + "1.0 dBTP");
    setPlain (paramId::bounceFor, 1.0f);
    editor->timerCallback();
    EXPECT_EQ (editor->getOutMeter().mark, -0.5f);
    EXPECT_EQ (editor->getOutMeter().readout, minus + "0.5 dB");
    setPlain (paramId::bounceFor, 0.0f);
    editor->timerCallback();
    EXPECT_EQ (editor->getOutMeter().mark, -1.0f);
}

TEST_F (EditorTimer, PeaksAreTakenByExchange)
{
    makeShownEditor();
    processor->inputPeak = 0.5f;
    processor->outputPeak = 0.25f;
    editor->timerCallback();
    // The tick reads each peak and puts 0 in its place in one step, so a peak is shown once and
    // the next one starts afresh.
    EXPECT_EQ (processor->inputPeak.load(), 0.0f);
    EXPECT_EQ (processor->outputPeak.load(), 0.0f);
    // 20 * log10 (0.5) is -6.02 dB, and half of that gain again is -12.04 dB.
    EXPECT_NEAR (editor->getInMeter().getDisplay(), -6.02f, 0.01f);
    EXPECT_NEAR (editor->getOutMeter().getDisplay(), -12.04f, 0.01f);
}

TEST_F (EditorTimer, InTooltipFollowsTheLongHoldAndTheAutomaticTrim)
{
    makeShownEditor();
    // Before any input the held peak is -120 dB and the trim 1.0, which gives the plain text.
    EXPECT_EQ (peerOf (*editor).inMeter.getTooltip(), mz48ui::inMeterTooltip (-120.0f, 1.0f));
    processor->appliedAutoTrim = -3.2f;
    editor->timerCallback();
    EXPECT_TRUE (peerOf (*editor).inMeter.getTooltip().startsWith ("IN: the Sorvalin set this to -3.2 dB"));
    // Turns -0.4 dB into a linear gain, about 0.955, because the processor keeps its peaks linear.
    processor->inputPeak = std::pow (10.0f, -0.4f / 20.0f);
    editor->timerCallback();
    EXPECT_NEAR (editor->getInMeter().longHold, -0.4f, 0.001f);
    // The trim is still -3.2 dB here, so this also shows the hot peak taking over from the trim
    // text.
    EXPECT_TRUE (peerOf (*editor).inMeter.getTooltip().startsWith ("Too hot going in: peaks are reaching -0.4 dB."));
    EXPECT_TRUE (peerOf (*editor).inMeter.getTooltip().contains ("Drag IN down about 3 dB."));
}

TEST_F (EditorTimer, PillPhasesAdvanceAndPillsRefreshEveryThirdTick)
{
    makeShownEditor(); // the revealing tick is tick 1
    // A phase gains 0.25 a tick: 0.25 after tick 1 and 0.75 after tick 3. The compare pill's phase
    // stays at 0.
    EXPECT_FLOAT_EQ (editor->getLevelPill().phase, 0.25f);
    EXPECT_FLOAT_EQ (editor->getChecksPill().phase, 0.25f);
    EXPECT_FLOAT_EQ (editor->getComparePill().phase, 0.0f);

    processor->learnState = mz48::learnListening;
    editor->timerCallback(); // tick 2
    // The new state is set but not shown yet: the level pill is refreshed on ticks divisible by
    // three.
    EXPECT_EQ (editor->getLevelPill().getText(), "WAITING");
    editor->timerCallback(); // tick 3
    EXPECT_EQ (editor->getLevelPill().getText(), "LISTENING");
    EXPECT_TRUE (editor->getLevelPill().isPulsing());
    EXPECT_EQ (editor->getLevelPill().getColour(), mz48ui::Palette::alert);
    EXPECT_FLOAT_EQ (editor->getLevelPill().phase, 0.75f);
    EXPECT_FLOAT_EQ (editor->getChecksPill().phase, 0.75f);

    processor->learnState = mz48::learnLocked;
    processor->learnedTrimDb = -3.4f;
    // Three more ticks end on tick 6, the next refresh.
    for (int i = 0; i < 3; ++i)
        editor->timerCallback();
    EXPECT_EQ (editor->getLevelPill().getText(), "LOCKED");
    EXPECT_EQ (peerOf (*editor).levelPill.getTooltip(),
               mz48ui::levelPillState (mz48::learnLocked, false, false, -3.4f).tooltip);
}

TEST_F (EditorTimer, ChecksPillCountsTheReport)
{
    makeShownEditor();
    EXPECT_EQ (editor->getChecksPill().getText(), "STREAMING");
    EXPECT_EQ (editor->getChecksPill().getColour(), mz48ui::Palette::idle);

    auto& r = processor->report;
    r.seconds = r.heardSeconds = 40.0f;
    r.truePeakDb = -2.0f;
    r.inputPeakDb = -6.0f;
    r.lowCorrelation = 0.9f;
    r.plrDb = 9.0f;
    // Called directly so the result doesn't hang on which tick is the third one.
    peerOf (*editor).refreshPills();
    // Peaks, Low end, Harshness and Dynamics decided and OK; Tone and After streaming still listening.
    EXPECT_EQ (editor->getChecksPill().getText(), "STREAMING   4/6 OK");
    EXPECT_EQ (editor->getChecksPill().getColour(), mz48ui::Palette::ok);

    // Mastering asks more of the peaks and the dynamics, without any new audio.
    setPlain (paramId::bounceFor, 1.0f);
    peerOf (*editor).refreshPills();
    // Peaks and Dynamics now fail, which leaves two of the four OK rows, and a decided failure
    // turns the pill amber.
    EXPECT_EQ (editor->getChecksPill().getText(), "MASTERING   2/6 OK");
    EXPECT_EQ (editor->getChecksPill().getColour(), mz48ui::Palette::amber);
    // 40 heard seconds read as 0:40, with no timer tick since the report was filled.
    EXPECT_EQ (editor->getReadyPanel().getStatusLine(), "LIVE    0:40 HEARD");
}

} // namespace
