/*
 * Checks the functions that turn learning, check and meter values into the label, colour, pulse
 * flag and tooltip of the pills and the texts of the two meters. No editor or processor is built:
 * each test passes values straight in and compares what comes back. The level and checks pills run
 * from tables whose rows pin down which input wins when several apply. Expected texts with a true
 * minus sign go through text(), while the input meter's tooltips use a plain hyphen and are
 * compared as written.
 */
#include "ui/EditorTexts.h"
#include "ui/PaintHelpers.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{

using mz48ui::Palette;

/** U+2212 written as '~' in the expected texts. */
juce::String text (const char* withTilde)
{
    // Every '~' is replaced, so an expected text can't hold a real tilde. A text without one comes
    // back unchanged, which lets the level table pass all its tooltips through here.
    return juce::String (withTilde).replace ("~", mz48ui::minusSign());
}

TEST (LevelPill, FirstMatchingStateWins)
{
    struct Case
    {
        mz48::LearnState learnState;
        bool relearn, inBounce;
        float trimDb;
        const char* label;
        juce::Colour colour;
        bool pulse;
        const char* tooltip;
    };
    // The tooltips that don't change with the trim are named here. The LOCKED ones stay in their
    // rows because they quote trimDb.
    const char* const relearnTip =
        "The mix is now a lot louder than when the Sorvalin learned it. Click to learn the new level.";
    const char* const bounceTip = "The Sorvalin learned the level during the bounce, so the start of that bounce may "
                                  "differ slightly. Bounce again for an exact match. Click to relearn.";
    const char* const listeningTip = "Learning the level of your mix. Play the loudest part for a few seconds; it "
                                     "locks by itself after a minute. Click to lock now.";
    const char* const waitingTip =
        "Press play: the Sorvalin learns your mix's level, so it sounds the same however hot the mix arrives.";
    // When locked, relearn beats inBounce: the first row sets both and still expects RELEARN?.
    // Outside the locked state the two flags change nothing, so the LISTENING and WAITING rows
    // that set both keep their own texts. The value 7 is no named state used here and must fall
    // back to WAITING.
    const Case table[]{
        {mz48::learnLocked, true, true, 0.0f, "RELEARN?", Palette::amber, false, relearnTip},
        {mz48::learnLocked, true, false, 0.0f, "RELEARN?", Palette::amber, false, relearnTip},
        {mz48::learnLocked, false, true, 0.0f, "LEARNED IN BOUNCE", Palette::amber, false, bounceTip},
        {mz48::learnLocked, false, false, -3.4f, "LOCKED", Palette::ok, false,
         "The Sorvalin has learned this mix's level (trim ~3.4 dB) and it's saved with your session. Click to "
         "relearn."},
        {mz48::learnLocked, false, false, 0.0f, "LOCKED", Palette::ok, false,
         "The Sorvalin has learned this mix's level (trim 0.0 dB) and it's saved with your session. Click to "
         "relearn."},
        {mz48::learnListening, true, true, 0.0f, "LISTENING", Palette::alert, true, listeningTip},
        {mz48::learnListening, false, false, 0.0f, "LISTENING", Palette::alert, true, listeningTip},
        {mz48::learnWaiting, true, true, 0.0f, "WAITING", Palette::idle, false, waitingTip},
        {static_cast<mz48::LearnState> (7), false, false, 0.0f, "WAITING", Palette::idle, false, waitingTip},
    };
    for (const auto& c : table)
    {
        // The state is printed as its number, which tells the row with 7 from the learnWaiting
        // row, though both are labelled WAITING.
        SCOPED_TRACE (juce::String (c.learnState) + " " + c.label);
        const auto s = mz48ui::levelPillState (c.learnState, c.relearn, c.inBounce, c.trimDb);
        EXPECT_EQ (s.text, c.label);
        EXPECT_EQ (s.colour, c.colour);
        EXPECT_EQ (s.pulse, c.pulse);
        EXPECT_EQ (s.tooltip, text (c.tooltip));
    }
}

TEST (ChecksPill, CountsOkOutOfEveryRow)
{
    struct Case
    {
        bool mastering;
        std::vector<int> states;
        const char* label;
        juce::Colour colour;
    };
    // A state of 1 counts as OK, 0 turns the pill amber and -1 is undecided. {1, 1, 0, 1, 1, -1}
    // has four ones in six rows, so it reads 4/6 and the single 0 makes it amber, while {1, 1, -1,
    // ...} reads only 2/6 but stays green. The count appears once one row is decided, so all -1 or
    // no rows at all leave the bare label.
    const Case table[]{
        {false, {-1, -1, -1, -1, -1, -1}, "STREAMING", Palette::idle},
        {true, {-1, -1, -1, -1, -1, -1}, "MASTERING", Palette::idle},
        {false, {1, 1, -1, -1, -1, -1}, "STREAMING   2/6 OK", Palette::ok},
        {false, {1, 1, 0, 1, 1, -1}, "STREAMING   4/6 OK", Palette::amber},
        {true, {1, 1, 1, 1, 1, 1}, "MASTERING   6/6 OK", Palette::ok},
        {true, {0, -1, -1, -1, -1, -1}, "MASTERING   0/6 OK", Palette::amber},
        {false, {}, "STREAMING", Palette::idle},
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.label);
        // The other members of each row keep their defaults, since the expected pill follows from
        // the states alone.
        std::vector<mz48::CheckRow> rows (c.states.size());
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].state = c.states[i];
        const auto s = mz48ui::checksPillState (c.mastering, rows);
        EXPECT_EQ (s.text, c.label);
        EXPECT_EQ (s.colour, c.colour);
        EXPECT_FALSE (s.pulse);
    }
}

TEST (ComparePill, BypassedOrCompare)
{
    const auto on = mz48ui::comparePillState (true);
    EXPECT_EQ (on.text, "BYPASSED");
    EXPECT_EQ (on.colour, Palette::amber);
    EXPECT_EQ (on.tooltip, "You're hearing your mix without the Sorvalin, at the same level (IN still applies). Click "
                           "to hear the Sorvalin again.");
    const auto off = mz48ui::comparePillState (false);
    EXPECT_EQ (off.text, "COMPARE");
    EXPECT_EQ (off.colour, Palette::idle);
    EXPECT_EQ (off.tooltip, "Hear your mix without the Sorvalin at the same level, so you compare the sound and not "
                            "the volume. Use this, not your DAW's on/off button.");
}

TEST (MeterTexts, Readouts)
{
    EXPECT_EQ (mz48ui::inTrimReadout (-3.0f), text ("~3.0 dB"));
    // A trim that rounds to nothing must not show a minus sign: -0.05 reads 0.0 dB, and -0.06 is
    // the first tested value to read as a tenth below zero.
    EXPECT_EQ (mz48ui::inTrimReadout (-0.05f), "0.0 dB");
    EXPECT_EQ (mz48ui::inTrimReadout (-0.06f), text ("~0.1 dB"));
    EXPECT_EQ (mz48ui::inTrimReadout (0.0f), "0.0 dB");
    EXPECT_EQ (mz48ui::inTrimReadout (-12.0f), text ("~12.0 dB"));

    // The argument is true for mastering. It moves the mark from -1.0 to -0.5 and also changes the
    // unit of the readout from dBTP to dB.
    EXPECT_EQ (mz48ui::outMark (false), -1.0f);
    EXPECT_EQ (mz48ui::outMark (true), -0.5f);
    EXPECT_EQ (mz48ui::outReadout (false), text ("~1.0 dBTP"));
    EXPECT_EQ (mz48ui::outReadout (true), text ("~0.5 dB"));
}

TEST (MeterTexts, InTooltip)
{
    const juce::String tooHot =
        "Too hot going in: peaks are reaching -0.4 dB. The Sorvalin has to hold them back, which can pump. Drag IN "
        "down about 3 dB. This is measured BEFORE your channel fader (inserts always are), so it reads hotter than "
        "the meter on the strip. Turning the fader down will not help the Sorvalin: use IN.";
    const juce::String trimmed =
        "IN: the Sorvalin set this to -3.2 dB when it learned your mix, because it arrived hotter than -2 dB, which "
        "leaves the Sorvalin no room to work. Drag to change it: lower gives the Sorvalin more room and a quieter "
        "result. Double-click for 0 dB. COMPARE plays your mix at this same level.";
    const juce::String plain = "IN: your mix as it arrives at the Sorvalin, before your channel fader. The Sorvalin "
                               "only turns it down by itself if the mix arrives hotter than -2 dB. Drag down to give "
                               "the Sorvalin more room (and a quieter result). Double-click for 0 dB.";

    // The arguments are the held input peak and the automatic trim. A trim of 1.0 is not a
    // reduction, so it never brings up the text about a learned trim.
    EXPECT_EQ (mz48ui::inMeterTooltip (-0.4f, 1.0f), tooHot);
    // A peak that is too hot wins over an automatic trim, because the advice to turn IN down
    // matters more than where its setting came from.
    EXPECT_EQ (mz48ui::inMeterTooltip (-0.4f, -3.2f), tooHot);
    EXPECT_TRUE (mz48ui::inMeterTooltip (2.5f, 1.0f).contains ("reaching 2.5 dB"));
    // The suggested cut grows with the peak: about 3 dB at -0.4 dB, about 6 dB at 2.5 dB.
    EXPECT_TRUE (mz48ui::inMeterTooltip (2.5f, 1.0f).contains ("about 6 dB."));
    EXPECT_EQ (mz48ui::inMeterTooltip (-1.0f, -3.2f), trimmed);
    EXPECT_EQ (mz48ui::inMeterTooltip (-1.0f, 1.0f), plain);
    // The limit is the same as in the readout: -0.05 counts as no trim, while -0.06 is named and
    // shown as -0.1, even with a held peak of -120 dB.
    EXPECT_EQ (mz48ui::inMeterTooltip (-20.0f, -0.05f), plain);
    EXPECT_EQ (mz48ui::inMeterTooltip (-120.0f, -0.06f), trimmed.replace ("-3.2", "-0.1"));
}

} // namespace
