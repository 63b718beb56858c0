// The Tone and Harshness rows of the checks report.

#include "CheckReportTestSupport.h"

#include <limits>

namespace
{
using namespace checkreporttest;

// Checks toneRow and harshnessRow against tables of figures that runTable applies to a passing
// song, for both targets. Tone can match several descriptions at once but returns one sentence, so
// many of its cases set two or more bands past their bars to fix which one wins. Harshness has a
// single bar, and its cases go on to the rounding of the count and the sentence shown while
// listening. Reordering the tests inside toneRow would break the cases named "wins over".
TEST (CheckReport, Tone)
{
    // Together the cases set this order: sharp peak, honky, pushed presence, mud, boom, dull, and
    // low presence ahead of thin body. Each bar counts when met exactly and is paired with a value
    // 0.01 short of it that still passes, such as 4.5 and 4.49 for mud.
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Listening to the overall tone."},
        {"19.9 s of tone, long past 30 s of song", [] (auto& f) { f.toneSeconds = 19.9f; }, both, -1,
         "Listening to the overall tone."},
        {"20 s of tone, nothing else heard",
         [] (auto& f)
         {
             // The row runs on its own clock of 20 tone seconds, so a total of 0 does not hold it
             // back.
             f.seconds = 0.0f;
             f.toneSeconds = 20.0f;
         },
         both, 1, "Close to the shape of a finished record."},
        {"no bump found", [] (auto& f) { f.tonePeakDb = -100.0f; }, both, 1,
         "Close to the shape of a finished record."},
        {"sharp peak 5.5 wins over everything",
         [] (auto& f)
         {
             // Each of the other bands is past a bar of its own here: presence 9 is over 5, air
             // -12 is under -10.5 and the low mids at -8 are under -6.5. The sharp peak still has
             // to be the one reported, with its 3400 Hz written as 3.4 kHz.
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
             // A frequency is present, but it is used only once the peak's level reaches 5.5.
             f.tonePeakDb = 5.49f;
             f.tonePeakHz = 3400.0f;
         },
         both, 1, "Close to the shape of a finished record."},
        {"thin and honky",
         [] (auto& f)
         {
             // Presence at 6 is also past the bar of 5 for pushed upper mids, so the honky test
             // has to come before that one.
             f.toneLowDb = -3.5f;
             f.toneLowMidDb = -3.5f;
             f.tonePresDb = 6.0f;
         },
         both, 0, "Thin and honky: the mids and highs sit well above the low end. Check for a big EQ boost."},
        {"honky needs both bands",
         [] (auto& f)
         {
             // With the low mids 0.1 dB short the case falls through to OK, since -3.5 does not
             // reach the light low end bar of -4 either.
             f.toneLowDb = -3.5f;
             f.toneLowMidDb = -3.4f;
         },
         both, 1, "Close to the shape of a finished record."},
        {"presence 5 wins over mud",
         [] (auto& f)
         {
             // Presence and mud both stand exactly on their bars, and presence is reported.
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
             // Presence at -6 would read as distant by itself, as it is under -4.5, but the dull
             // top end is judged first.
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
             // Low mids at -7 are past the thin bar of -6.5, yet low presence is the one named.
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

TEST (CheckReport, Harshness)
{
    // Six spikes a minute is the bar, and it is compared before rounding: 5.99 passes although it
    // would round to 6. With no band recorded the sentence is still written, with 0.0 kHz.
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
             // A count halfway between two whole numbers goes to the even one, so 6.5 gives 6 here
             // and 7.5 gives 8 in the next case. Rounding halves up would print 7 here.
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
             // Nine a minute is a failed check, and it stays one while the user listens; only the
             // sentence changes.
             f.harshPerMinute = 9.0f;
             f.listenMode = mz48::listenDeHarshRemoval;
         },
         both, 0, "Hearing what de-harsh takes out, 12 dB up. Near silence means it has little to do."},
        {"hearing it before it is heard",
         [] (auto& f)
         {
             // Three seconds is far short of the 30 needed, so the state is still -1 although the
             // listening sentence is shown.
             f.heardSeconds = 3.0f;
             f.listenMode = mz48::listenDeHarshRemoval;
         },
         both, -1, "Hearing what de-harsh takes out, 12 dB up. Near silence means it has little to do."},
        {"the low end's listen mode changes nothing", [] (auto& f) { f.listenMode = mz48::listenLowEnd; }, both, 1,
         "No harsh spikes beyond what the Sorvalin smooths out."},
    };
    runTable (table, mz48::harshnessRow);
}
} // namespace
