/*
 * Pins down the verdict and the exact sentence of each row in the check report. Each table case
 * starts from figures with nothing wrong, changes a few of them, and goes through one row function
 * for the streaming target, the mastering target or both. A row's state is -1 while too little is
 * known, 0 when something needs a check and 1 when it is OK. The later tests cover the six rows
 * together, the status line and the small helpers. The limits are tested from both sides, so
 * moving one in the report means changing the cases next to it here.
 */
#include "ui/CheckReport.h"
#include "ui/PaintHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace
{

using mz48::CheckRow;
using mz48::ReportFigures;

/** The expected sentences write the typographic minus U+2212 as '~' (no sentence has a tilde). */
juce::String text (const char* withTilde)
{
    // The literals stay plain ASCII, which is what juce::String expects from a const char pointer;
    // the real minus sign goes in afterwards.
    return juce::String (withTilde).replace ("~", mz48ui::minusSign());
}

// The target a case applies to. A case marked both runs twice and must give the same state and
// sentence each time.
enum Target
{
    streaming,
    mastering,
    both
};

// One row of a table: set edits the healthy figures in place, and state and expected are what the
// row function must then return.
struct Case
{
    const char* name;
    std::function<void (ReportFigures&)> set;
    Target target;
    int state;
    const char* expected;
};

/** Figures of a song heard long enough for every check, with nothing wrong in them. */
ReportFigures heardFigures()
{
    // Each figure set here clears its limit for both targets. The true peak of -3.5, for example,
    // is under the mastering limit of -3 as well as the streaming one, and a PLR of 11 is over
    // both 8 and 10. The tone bands, guard, harshness and listen mode keep their defaults, which
    // raise no complaint.
    ReportFigures f;
    f.seconds = 120.0f;
    f.heardSeconds = 110.0f;
    f.toneSeconds = 90.0f;
    f.streamedSeconds = 100.0f;
    f.inputPeakDb = -6.0f;
    f.truePeakDb = -3.5f;
    f.lowCorrelation = 0.9f;
    f.lowSideDb = -20.0f;
    f.plrDb = 11.0f;
    f.streamedPeakDb = -1.5f;
    return f;
}

// Runs each case through one row function, given as a plain function pointer, for the targets the
// case names. The figures are built anew each time, so no case can affect the next.
void runTable (const std::vector<Case>& table, CheckRow (*rowOf) (const ReportFigures&))
{
    for (const auto& c : table)
        for (const bool isMastering : {false, true})
        {
            if ((c.target == streaming && isMastering) || (c.target == mastering && !isMastering))
                continue;
            // Names the case and target in a failure message, since the expectations below are
            // shared by the whole table.
            SCOPED_TRACE (juce::String (c.name) + (isMastering ? " (mastering)" : " (streaming)"));
            auto figures = heardFigures();
            figures.mastering = isMastering;
            // The edit comes after the target is set, so a case that assigns fresh figures
            // replaces the target as well.
            c.set (figures);
            const auto row = rowOf (figures);
            EXPECT_EQ (row.state, c.state);
            EXPECT_EQ (row.text, text (c.expected));
        }
}

// The order of the checks matters as much as the limits. A hot input comes first, then a guard of
// 1.5 dB or more, then the true peak, which may be at most -0.95 for streaming and -3 for
// mastering. A guard from 1.0 up to 1.5 only adds a note to a row that is OK. Verdicts use the
// unrounded figure: -0.95 and -0.94 both print as 0.9 below zero, yet only the first is safe.
TEST (CheckReport, Peaks)
{
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Play at least 30 seconds of the song."},
        {"29.99 s is not heard", [] (auto& f) { f.heardSeconds = 29.99f; }, both, -1,
         "Play at least 30 seconds of the song."},
        {"30 s is heard", [] (auto& f) { f.heardSeconds = 30.0f; }, streaming, 1,
         "Highest peak ~3.5 dBTP. Safe for streaming."},
        {"silence is not heard, however long",
         [] (auto& f)
         {
             // Only heardSeconds counts towards the 30 seconds; ten minutes of running time with
             // nothing heard leave the row unknown.
             f.seconds = 600.0f;
             f.heardSeconds = 0.0f;
         },
         both, -1, "Play at least 30 seconds of the song."},
        {"hot input", [] (auto& f) { f.inputPeakDb = 0.5f; }, both, 0,
         "Your mix reaches +0.5 dBFS going into the Sorvalin. Turn IN down about 4 dB, not the fader after the "
         "Sorvalin."},
        {"hot input wins over a pumping guard",
         [] (auto& f)
         {
             // Both limits are passed here, and the input sentence must win. Its advice is the
             // overshoot plus 3 dB, rounded up: 2.0 gives 5, and 0.5 gives 3.5 and so 4.
             f.inputPeakDb = 2.0f;
             f.guardMaxDb = 4.0f;
         },
         both, 0,
         "Your mix reaches +2.0 dBFS going into the Sorvalin. Turn IN down about 5 dB, not the fader after the "
         "Sorvalin."},
        {"input exactly 0.1", [] (auto& f) { f.inputPeakDb = 0.1f; }, both, 0,
         "Your mix arrives at 0.1 dBFS, so it may be clipping already, and the Sorvalin has to hold every peak "
         "back. Turn IN down about 3 dB."},
        {"input -0.04", [] (auto& f) { f.inputPeakDb = -0.04f; }, both, 0,
         "Your mix arrives at ~0.0 dBFS, so it may be clipping already, and the Sorvalin has to hold every peak "
         "back. Turn IN down about 3 dB."},
        {"input exactly -0.1 passes", [] (auto& f) { f.inputPeakDb = -0.1f; }, streaming, 1,
         "Highest peak ~3.5 dBTP. Safe for streaming."},
        {"guard 1.5 pumps", [] (auto& f) { f.guardMaxDb = 1.5f; }, both, 0,
         "The Sorvalin held peaks back by up to 1.5 dB, which can pump. Turn IN down about 3 dB for a cleaner "
         "result."},
        {"guard 1.2 adds the note", [] (auto& f) { f.guardMaxDb = 1.2f; }, streaming, 1,
         "Highest peak ~3.5 dBTP. Safe for streaming. The Sorvalin held the loudest peaks back by up to 1.2 dB."},
        {"guard 1.0 adds the note", [] (auto& f) { f.guardMaxDb = 1.0f; }, mastering, 1,
         "Highest peak ~3.5 dBTP. Plenty of headroom for mastering. The Sorvalin held the loudest peaks back by up "
         "to 1.0 dB."},
        {"guard 0.9 adds nothing", [] (auto& f) { f.guardMaxDb = 0.9f; }, streaming, 1,
         "Highest peak ~3.5 dBTP. Safe for streaming."},
        {"streaming -0.95 is safe", [] (auto& f) { f.truePeakDb = -0.95f; }, streaming, 1,
         "Highest peak ~0.9 dBTP. Safe for streaming."},
        {"streaming -0.94 may clip", [] (auto& f) { f.truePeakDb = -0.94f; }, streaming, 0,
         "Peaks reach ~0.9 dBTP and may clip after streaming conversion."},
        {"streaming over 0", [] (auto& f) { f.truePeakDb = 0.3f; }, streaming, 0,
         "Peaks reach 0.3 dBTP and may clip after streaming conversion."},
        {"mastering -3 has headroom", [] (auto& f) { f.truePeakDb = -3.0f; }, mastering, 1,
         "Highest peak ~3.0 dBTP. Plenty of headroom for mastering."},
        {"mastering -2.5 asks for 1 dB", [] (auto& f) { f.truePeakDb = -2.5f; }, mastering, 0,
         "Peaks reach ~2.5 dBTP. Turn the mix down about 1 dB so mastering has room."},
        {"mastering -0.94 asks for 3 dB", [] (auto& f) { f.truePeakDb = -0.94f; }, mastering, 0,
         "Peaks reach ~0.9 dBTP. Turn the mix down about 3 dB so mastering has room."},
        {"mastering -2.99 with a guard note is still a check",
         [] (auto& f)
         {
             // The advice is the distance to -3 rounded up to a whole dB, so 0.01 dB too much
             // still asks for 1 dB, and -0.94 asks for 3 because it is 2.06 over. The guard note
             // is left out when the peak itself needs a check.
             f.truePeakDb = -2.99f;
             f.guardMaxDb = 1.2f;
         },
         mastering, 0, "Peaks reach ~3.0 dBTP. Turn the mix down about 1 dB so mastering has room."},
        {"no true peak measured yet", [] (auto& f) { f.truePeakDb = -120.0f; }, both, -1,
         "Play at least 30 seconds of the song."},
        {"no true peak measured yet, but a hot input",
         [] (auto& f)
         {
             // A true peak of -120 is the reset value and means nothing was measured. The input
             // peak is judged before that, so its warning still shows.
             f.truePeakDb = -120.0f;
             f.inputPeakDb = 0.5f;
         },
         both, 0,
         "Your mix reaches +0.5 dBFS going into the Sorvalin. Turn IN down about 4 dB, not the fader after the "
         "Sorvalin."},
        {"a true peak just above the reset value counts", [] (auto& f) { f.truePeakDb = -119.9f; }, streaming, 1,
         "Highest peak ~119.9 dBTP. Safe for streaming."},
    };
    runTable (table, mz48::peaksRow);
}

// The low band passes with a correlation of at least 0.5 and a side level of at most -15 dB. A
// correlation below 0 is reported as out of phase, while 0 itself is only wide.
TEST (CheckReport, LowEnd)
{
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Listening to the low end."},
        {"not heard", [] (auto& f) { f.heardSeconds = 29.99f; }, both, -1, "Listening to the low end."},
        {"reset figures once heard: nothing measured in the low band",
         [] (auto& f)
         {
             // These are the values the figures hold before the low band has been measured. They
             // look like perfect mono, so the row must treat them as unknown and not as a pass.
             f.lowCorrelation = 1.0f;
             f.lowSideDb = -120.0f;
         },
         both, -1, "Listening to the low end."},
        {"a measured mono low band",
         [] (auto& f)
         {
             // The same correlation with a side level other than -120 is a real measurement, even
             // though -150 is lower still.
             f.lowCorrelation = 1.0f;
             f.lowSideDb = -150.0f;
         },
         both, 1, "Mono and in phase below 100 Hz."},
        {"0.5 and -15 are OK",
         [] (auto& f)
         {
             f.lowCorrelation = 0.5f;
             f.lowSideDb = -15.0f;
         },
         both, 1, "Mono and in phase below 100 Hz."},
        {"side -14.9 is wide",
         [] (auto& f)
         {
             f.lowCorrelation = 0.5f;
             f.lowSideDb = -14.9f;
         },
         both, 0, "Wide below 100 Hz. Check stereo bass, synths or reverbs."},
        {"correlation 0.49 is wide", [] (auto& f) { f.lowCorrelation = 0.49f; }, both, 0,
         "Wide below 100 Hz. Check stereo bass, synths or reverbs."},
        {"correlation 0 is wide, not out of phase", [] (auto& f) { f.lowCorrelation = 0.0f; }, both, 0,
         "Wide below 100 Hz. Check stereo bass, synths or reverbs."},
        {"correlation -0.01 is out of phase", [] (auto& f) { f.lowCorrelation = -0.01f; }, both, 0,
         "Out of phase below 100 Hz. Check stereo bass or kick samples."},
        {"hearing it keeps the verdict", [] (auto& f) { f.listenMode = 1; }, both, 1,
         "Hearing the low end on its own. Centred and solid is good; wide or hollow is stereo bass."},
        {"hearing it before it is heard",
         [] (auto& f)
         {
             // Listen mode 1 replaces the sentence but not the state, so the row stays unknown
             // here, OK when the low end is fine and 0 when it is out of phase.
             f.heardSeconds = 0.0f;
             f.listenMode = 1;
         },
         both, -1, "Hearing the low end on its own. Centred and solid is good; wide or hollow is stereo bass."},
        {"hearing it when out of phase",
         [] (auto& f)
         {
             f.lowCorrelation = -0.5f;
             f.listenMode = 1;
         },
         both, 0, "Hearing the low end on its own. Centred and solid is good; wide or hollow is stereo bass."},
        {"another listen mode changes nothing", [] (auto& f) { f.listenMode = 2; }, both, 1,
         "Mono and in phase below 100 Hz."},
        {"listen mode 3 changes nothing", [] (auto& f) { f.listenMode = 3; }, both, 1,
         "Mono and in phase below 100 Hz."},
    };
    runTable (table, mz48::lowEndRow);
}

// The tone row gives a single sentence, so when several bands are off the order of the checks
// decides which one shows. The limits themselves count as a complaint: 5.5 is a sharp peak and
// 5.49 is not. Mud starts at 4.5, boom at 5.5 and a pushed presence at 5, while a dull top starts
// at -10.5 and a light low end at -4.
TEST (CheckReport, Tone)
{
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Listening to the overall tone."},
        {"19.9 s of tone, long past 30 s of song", [] (auto& f) { f.toneSeconds = 19.9f; }, both, -1,
         "Listening to the overall tone."},
        {"20 s of tone, nothing else heard",
         [] (auto& f)
         {
             // This row has its own clock: 20 seconds of tone are enough, whatever the running
             // time says.
             f.seconds = 0.0f;
             f.toneSeconds = 20.0f;
         },
         both, 1, "Close to the shape of a finished record."},
        {"no bump found", [] (auto& f) { f.tonePeakDb = -100.0f; }, both, 1,
         "Close to the shape of a finished record."},
        {"sharp peak 5.5 wins over everything",
         [] (auto& f)
         {
             // The other four bands are each past a limit of their own as well, so this fails if
             // any of their checks moves ahead of the sharp peak.
             f.tonePeakDb = 5.5f;
             f.tonePeakHz = 3400.0f;
             f.toneLowDb = -8.0f;
             f.toneLowMidDb = -8.0f;
             f.tonePresDb = 9.0f;
             f.toneAirDb = -12.0f;
         },
         both, 0, "A sharp peak around 3.4 kHz will sound harsh. Look for a big EQ boost or a ringing sound there."},
        {"peak 5.49 is no sharp peak",
         [] (auto& f)
         {
             f.tonePeakDb = 5.49f;
             f.tonePeakHz = 3400.0f;
         },
         both, 1, "Close to the shape of a finished record."},
        {"thin and honky",
         [] (auto& f)
         {
             // A presence of 6 is also past the limit of 5 for pushed upper mids, so the combined
             // verdict has to be tried before that one.
             f.toneLowDb = -3.5f;
             f.toneLowMidDb = -3.5f;
             f.tonePresDb = 6.0f;
         },
         both, 0, "Thin and honky: the mids and highs sit well above the low end. Check for a big EQ boost."},
        {"honky needs both bands",
         [] (auto& f)
         {
             f.toneLowDb = -3.5f;
             f.toneLowMidDb = -3.4f;
         },
         both, 1, "Close to the shape of a finished record."},
        {"presence 5 wins over mud",
         [] (auto& f)
         {
             // Both figures sit exactly on their limits, so only the order of the two checks
             // decides the sentence.
             f.tonePresDb = 5.0f;
             f.toneLowMidDb = 4.5f;
         },
         both, 0, "Upper mids (2-5 kHz) are pushed, so it may sound harsh on earbuds. Ease vocals or guitars there."},
        {"presence 4.99", [] (auto& f) { f.tonePresDb = 4.99f; }, both, 1, "Close to the shape of a finished record."},
        {"mud 4.5 wins over boom",
         [] (auto& f)
         {
             f.toneLowMidDb = 4.5f;
             f.toneLowDb = 6.0f;
         },
         both, 0, "Muddy: too much 200-400 Hz. Try cutting a little around 300 Hz on bass, guitars or keys."},
        {"mud 4.49", [] (auto& f) { f.toneLowMidDb = 4.49f; }, both, 1, "Close to the shape of a finished record."},
        {"boom 5.5", [] (auto& f) { f.toneLowDb = 5.5f; }, both, 0,
         "Boomy: a lot of low end below 160 Hz. Check the kick and bass levels."},
        {"boom 5.49", [] (auto& f) { f.toneLowDb = 5.49f; }, both, 1, "Close to the shape of a finished record."},
        {"dull -10.5 wins over low presence",
         [] (auto& f)
         {
             // Presence is under its own limit of -4.5 here, but the missing top end is reported
             // first.
             f.toneAirDb = -10.5f;
             f.tonePresDb = -6.0f;
         },
         both, 0, "Dull top end above 6 kHz. A gentle high shelf on the mix or cymbals could open it up."},
        {"air -10.49", [] (auto& f) { f.toneAirDb = -10.49f; }, both, 1, "Close to the shape of a finished record."},
        {"bright 5", [] (auto& f) { f.toneAirDb = 5.0f; }, both, 0,
         "Very bright above 6 kHz. It may sound hissy or thin. Check cymbals, vocals and high shelves."},
        {"air 4.99", [] (auto& f) { f.toneAirDb = 4.99f; }, both, 1, "Close to the shape of a finished record."},
        {"low presence -4.5 wins over a thin body",
         [] (auto& f)
         {
             // A low-mid level of -7 would be called thin by itself; the low presence is found
             // before it.
             f.tonePresDb = -4.5f;
             f.toneLowMidDb = -7.0f;
         },
         both, 0, "Upper mids (2-5 kHz) are low, so it may sound distant. Lift vocals or guitars a little there."},
        {"presence -4.49", [] (auto& f) { f.tonePresDb = -4.49f; }, both, 1,
         "Close to the shape of a finished record."},
        {"thin body -6.5 wins over light low end",
         [] (auto& f)
         {
             f.toneLowMidDb = -6.5f;
             f.toneLowDb = -3.0f;
         },
         both, 0, "Thin: not much 200-400 Hz body. Try less high-pass on guitars, keys or vocals."},
        {"body -6.49", [] (auto& f) { f.toneLowMidDb = -6.49f; }, both, 1, "Close to the shape of a finished record."},
        {"light low end -4", [] (auto& f) { f.toneLowDb = -4.0f; }, both, 0,
         "Light on low end below 160 Hz. Check the kick and bass, or high-pass filters set too high."},
        {"low end -3.99", [] (auto& f) { f.toneLowDb = -3.99f; }, both, 1, "Close to the shape of a finished record."},
    };
    runTable (table, mz48::toneRow);
}

// Six spikes a minute is the first rate that needs a check. The sentence shows the rate as a whole
// number, but the verdict uses the exact one, so 5.99 still passes.
TEST (CheckReport, Harshness)
{
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Listening for harsh spikes."},
        {"not heard", [] (auto& f) { f.heardSeconds = 29.99f; }, both, -1, "Listening for harsh spikes."},
        {"5.99 a minute is OK", [] (auto& f) { f.harshPerMinute = 5.99f; }, both, 1,
         "No harsh spikes beyond what the Sorvalin smooths out."},
        {"6 a minute",
         [] (auto& f)
         {
             f.harshPerMinute = 6.0f;
             f.harshHz = 2500.0f;
         },
         both, 0, "Harsh around 2.5 kHz, 6 times a minute. Check cymbals or the vocal."},
        {"6.5 rounds to 6",
         [] (auto& f)
         {
             // Halves round to the even number: 6.5 is written as 6 here and 7.5 as 8 in the next
             // case.
             f.harshPerMinute = 6.5f;
             f.harshHz = 4600.0f;
         },
         both, 0, "Harsh around 4.6 kHz, 6 times a minute. Check cymbals or the vocal."},
        {"7.5 rounds to 8",
         [] (auto& f)
         {
             f.harshPerMinute = 7.5f;
             f.harshHz = 3400.0f;
         },
         both, 0, "Harsh around 3.4 kHz, 8 times a minute. Check cymbals or the vocal."},
        {"no band recorded", [] (auto& f) { f.harshPerMinute = 12.2f; }, both, 0,
         "Harsh around 0.0 kHz, 12 times a minute. Check cymbals or the vocal."},
        {"hearing it keeps the check",
         [] (auto& f)
         {
             // Listen mode 2 changes this row's sentence as mode 1 does for the low end; the state
             // still comes from the rate.
             f.harshPerMinute = 9.0f;
             f.listenMode = 2;
         },
         both, 0, "Hearing what de-harsh takes out, 12 dB up. Near silence means it has little to do."},
        {"hearing it before it is heard",
         [] (auto& f)
         {
             f.heardSeconds = 3.0f;
             f.listenMode = 2;
         },
         both, -1, "Hearing what de-harsh takes out, 12 dB up. Near silence means it has little to do."},
        {"the low end's listen mode changes nothing", [] (auto& f) { f.listenMode = 1; }, both, 1,
         "No harsh spikes beyond what the Sorvalin smooths out."},
    };
    runTable (table, mz48::harshnessRow);
}

TEST (CheckReport, Dynamics)
{
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Listening to how much the mix moves."},
        {"not heard", [] (auto& f) { f.heardSeconds = 29.99f; }, both, -1, "Listening to how much the mix moves."},
        {"9 is OK for streaming", [] (auto& f) { f.plrDb = 9.0f; }, streaming, 1,
         "Plenty of movement left. Not squashed."},
        {"9 is squashed for mastering", [] (auto& f) { f.plrDb = 9.0f; }, mastering, 0,
         "This mix arrives already squashed (PLR 9.0 dB). If a limiter sits before the Sorvalin, move it after."},
        {"8 is the streaming bar", [] (auto& f) { f.plrDb = 8.0f; }, streaming, 1,
         "Plenty of movement left. Not squashed."},
        {"7.99 is under it", [] (auto& f) { f.plrDb = 7.99f; }, streaming, 0,
         "This mix arrives already squashed (PLR 8.0 dB). If a limiter sits before the Sorvalin, move it after."},
        {"10 is the mastering bar", [] (auto& f) { f.plrDb = 10.0f; }, mastering, 1,
         "Plenty of movement left. Not squashed."},
        {"9.99 is under it", [] (auto& f) { f.plrDb = 9.99f; }, mastering, 0,
         "This mix arrives already squashed (PLR 10.0 dB). If a limiter sits before the Sorvalin, move it after."},
        {"no loudness measured", [] (auto& f) { f.plrDb = 0.0f; }, both, -1, "Listening to how much the mix moves."},
        {"a measured PLR under 0", [] (auto& f) { f.plrDb = -0.3f; }, both, 0,
         "This mix arrives already squashed (PLR -0.3 dB). If a limiter sits before the Sorvalin, move it after."},
    };
    runTable (table, mz48::dynamicsRow);
}

// A streamed peak up to -0.1 passes. Above that the advice is the peak plus 1 dB, rounded up:
// -0.05 gives 0.95 and so 1, 0 gives 1, and 0.3 gives 1.3 and so 2. The value -0.05 prints just
// like the passing -0.1, because the verdict is taken before rounding.
TEST (CheckReport, AfterStreaming)
{
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Listening through a streaming encode (Opus, 96 kbps)."},
        {"29.9 s streamed, long past 30 s of song", [] (auto& f) { f.streamedSeconds = 29.9f; }, both, -1,
         "Listening through a streaming encode (Opus, 96 kbps)."},
        {"30 s streamed, nothing heard",
         [] (auto& f)
         {
             // Enough encoded audio is not sufficient by itself: the song must have been heard for
             // 30 seconds too.
             f.heardSeconds = 0.0f;
             f.streamedSeconds = 30.0f;
         },
         both, -1, "Listening through a streaming encode (Opus, 96 kbps)."},
        {"30 s streamed and 30 s heard",
         [] (auto& f)
         {
             // Both clocks stand exactly on their limit, and the running time of 0 plays no part.
             f.seconds = 0.0f;
             f.heardSeconds = 30.0f;
             f.streamedSeconds = 30.0f;
         },
         both, 1, "Peaks reach ~1.5 dBTP once encoded. No clipping on playback."},
        {"no streamed peak counted yet", [] (auto& f) { f.streamedPeakDb = -120.0f; }, both, -1,
         "Listening through a streaming encode (Opus, 96 kbps)."},
        {"-0.1 is OK", [] (auto& f) { f.streamedPeakDb = -0.1f; }, both, 1,
         "Peaks reach ~0.1 dBTP once encoded. No clipping on playback."},
        {"-0.05 asks for 1 dB", [] (auto& f) { f.streamedPeakDb = -0.05f; }, both, 0,
         "Encoding pushes peaks to ~0.1 dBTP, so it can click on playback. Bounce about 1 dB quieter to give the "
         "encoder room."},
        {"0 asks for 1 dB", [] (auto& f) { f.streamedPeakDb = 0.0f; }, both, 0,
         "Encoding pushes peaks to 0.0 dBTP, so it can click on playback. Bounce about 1 dB quieter to give the "
         "encoder room."},
        {"0.3 asks for 2 dB", [] (auto& f) { f.streamedPeakDb = 0.3f; }, both, 0,
         "Encoding pushes peaks to 0.3 dBTP, so it can click on playback. Bounce about 2 dB quieter to give the "
         "encoder room."},
        {"listen mode 3 changes nothing", [] (auto& f) { f.listenMode = 3; }, both, 1,
         "Peaks reach ~1.5 dBTP once encoded. No clipping on playback."},
    };
    runTable (table, mz48::afterStreamingRow);
}

// Fixes the order of the rows, which other code can only address by index, and the key of each.
// Keys 1 and 2 are the listen modes that change the low end and harshness sentences above; 0 marks
// a row without one.
TEST (CheckReport, SixRowsInOrderWithTheirListenKeys)
{
    struct Expected
    {
        const char* title;
        int listenKey;
        const char* listeningText;
    };
    const Expected expected[]{
        {"Peaks", 0, "Play at least 30 seconds of the song."},
        {"Low end", 1, "Listening to the low end."},
        {"Tone", 0, "Listening to the overall tone."},
        {"Harshness", 2, "Listening for harsh spikes."},
        {"Dynamics", 0, "Listening to how much the mix moves."},
        {"After streaming", 3, "Listening through a streaming encode (Opus, 96 kbps)."},
    };
    // Default figures mean that nothing has been heard, so each row gives its waiting sentence.
    const auto rows = mz48::checkRows ({});
    // Stops the test on a wrong count, since the loop indexes the expected rows by the same
    // number.
    ASSERT_EQ (rows.size(), std::size (expected));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (expected[i].title);
        EXPECT_EQ (rows[i].title, expected[i].title);
        EXPECT_EQ (rows[i].listenKey, expected[i].listenKey);
        EXPECT_EQ (rows[i].state, -1);
        EXPECT_EQ (rows[i].text, expected[i].listeningText);
    }
    // A row in state -1 counts neither as known nor as OK.
    EXPECT_EQ (mz48::knownCount (rows), 0);
    EXPECT_EQ (mz48::okCount (rows), 0);
}

TEST (CheckReport, TheTargetChangesPeaksAndDynamicsOnly)
{
    auto figures = heardFigures();
    // Both values lie between the two targets' limits: -2 is under -0.95 but over -3, and 9 is
    // over 8 but under 10. They pass for streaming and fail for mastering.
    figures.truePeakDb = -2.0f;
    figures.plrDb = 9.0f;
    const auto streamingRows = mz48::checkRows (figures);
    figures.mastering = true;
    const auto masteringRows = mz48::checkRows (figures);

    EXPECT_EQ (mz48::okCount (streamingRows), 6);
    EXPECT_EQ (mz48::okCount (masteringRows), 4);
    // The two rows that fail are still known, so only the OK count drops.
    EXPECT_EQ (mz48::knownCount (masteringRows), 6);
    // Rows 0 and 4 are Peaks and Dynamics; the sentences of the others must not depend on the
    // target.
    for (const size_t i : {1u, 2u, 3u, 5u})
        EXPECT_EQ (streamingRows[i].text, masteringRows[i].text) << i;
    EXPECT_EQ (masteringRows[0].state, 0);
    EXPECT_EQ (masteringRows[4].state, 0);
}

TEST (CheckReport, StatusLine)
{
    // Builds the time in the machine's own zone, so the expected clock texts hold wherever the
    // test runs. The 30 seconds must not show in the result.
    const auto localMs = [] (int hours, int minutes)
    { return juce::Time (2026, 11, 21, hours, minutes, 30, 0, true).toMilliseconds(); };
    struct StatusCase
    {
        float seconds;
        bool held;
        juce::int64 time;
        const char* expected;
    };
    // Seconds are cut, not rounded, so 29.99 shows 0:29. Minutes do not roll over into hours: 3725
    // is 62 x 60 + 5 and shows 62:05. The clock time appears only for a held report, in 12-hour
    // form where both midnight and noon are written as 12. A huge length is held to 1,000,000
    // seconds, which is 16666:40, and NaN counts as 0, because converting either straight to an
    // integer would be undefined.
    const StatusCase table[]{
        {0.0f, false, 0, "LIVE    0:00 HEARD"},
        {29.99f, false, 0, "LIVE    0:29 HEARD"},
        {30.0f, false, 0, "LIVE    0:30 HEARD"},
        {609.9f, false, 0, "LIVE    10:09 HEARD"},
        {3725.6f, false, localMs (16, 7), "LIVE    62:05 HEARD"},
        {3725.6f, true, localMs (0, 5), "LAST BOUNCE    62:05    12:05AM"},
        {185.0f, true, localMs (13, 7), "LAST BOUNCE    3:05    1:07PM"},
        {185.0f, true, localMs (12, 0), "LAST BOUNCE    3:05    12:00PM"},
        {185.0f, true, localMs (11, 59), "LAST BOUNCE    3:05    11:59AM"},
        {0.0f, true, localMs (16, 7), "LAST BOUNCE    0:00    4:07PM"},
        // Figures from a damaged state block: nothing undefined, a bounded clock.
        {1.0e30f, false, 0, "LIVE    16666:40 HEARD"},
        {std::numeric_limits<float>::quiet_NaN(), false, 0, "LIVE    0:00 HEARD"},
    };
    for (const auto& c : table)
    {
        ReportFigures f;
        f.seconds = c.seconds;
        f.reportHeld = c.held;
        f.time = c.time;
        EXPECT_EQ (mz48::statusLine (f), c.expected) << c.seconds;
    }
}

TEST (CheckReport, KiloHertzAndCounts)
{
    // The text keeps one decimal, so 1549 Hz becomes 1.5, and 0 is still written out, as the
    // harshness row needs when no band is recorded.
    EXPECT_EQ (mz48::formatKiloHertz (3400.0f), "3.4 kHz");
    EXPECT_EQ (mz48::formatKiloHertz (1549.0f), "1.5 kHz");
    EXPECT_EQ (mz48::formatKiloHertz (0.0f), "0.0 kHz");

    // Three rows keep the default state, which must count as not known. Of the other three, the
    // one with state 0 is known but not OK.
    std::vector<CheckRow> rows (6);
    rows[0].state = 1;
    rows[1].state = 0;
    rows[3].state = 1;
    EXPECT_EQ (mz48::knownCount (rows), 3);
    EXPECT_EQ (mz48::okCount (rows), 2);
}

} // namespace
