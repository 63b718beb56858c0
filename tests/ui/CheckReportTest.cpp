// The Peaks and Low end rows of the checks report.

#include "CheckReportTestSupport.h"

#include <limits>

namespace
{
using namespace checkreporttest;

// Pins the limits and the precedence of two report rows, with one table for each. runTable passes
// a case through the row function for the target it names, so a case marked both must give the
// same answer for streaming and mastering. Cases sit on either side of a limit, and some combine
// two figures to show which one decides the sentence. Since the starting figures pass, a failing
// verdict comes from the fields the case changes.
TEST (CheckReport, Peaks)
{
    // The cut for a hot input fits the peak plus 3 dB, rounded: 0.5 gives 3.5 and so 4, 2.0 gives
    // 5, 0.1 gives 3. For mastering it fits the distance down to -3, rounded up: -2.5 gives 1, and
    // -0.94 is 2.06 over and gives 3. For streaming, -0.95 and -0.94 both print as 0.9 but get
    // different verdicts, because the limit is tested on the unrounded peak.
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Play at least 30 seconds of the song."},
        {"29.99 s is not heard", [] (auto& f) { f.heardSeconds = 29.99f; }, both, -1,
         "Play at least 30 seconds of the song."},
        {"30 s is heard", [] (auto& f) { f.heardSeconds = 30.0f; }, streaming, 1,
         "Highest peak ~3.5 dBTP. Safe for streaming."},
        {"silence is not heard, however long",
         [] (auto& f)
         {
             // Ten minutes played with none of it heard: the row waits on heardSeconds, not on the
             // total.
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
             // Either figure would fail the row alone, as 4.0 is past the guard's bar of 1.5. The
             // expected sentence therefore shows that the input peak is judged before the guard.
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
             // The peak misses -3 by 0.01 and fails, though it prints as 3.0. A guard of 1.2 adds
             // its note to a passing sentence but not to this failing one.
             f.truePeakDb = -2.99f;
             f.guardMaxDb = 1.2f;
         },
         mastering, 0, "Peaks reach ~3.0 dBTP. Turn the mix down about 1 dB so mastering has room."},
        {"no true peak measured yet", [] (auto& f) { f.truePeakDb = -120.0f; }, both, -1,
         "Play at least 30 seconds of the song."},
        {"no true peak measured yet, but a hot input",
         [] (auto& f)
         {
             // A true peak of -120 means none was measured, which by itself leaves the row
             // waiting. The input peak gives a verdict without it, so it has to be looked at
             // before that wait.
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

// Judges correlation and side level below 100 Hz. The last cases cover the listening sentence,
// which replaces the verdict's text but leaves the state as it was.
TEST (CheckReport, LowEnd)
{
    // A correlation below 0 reads as out of phase. From 0 to just under 0.5, or with a side level
    // above -15 dB, the band reads as wide. Values exactly on 0.5 and -15 pass.
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Listening to the low end."},
        {"not heard", [] (auto& f) { f.heardSeconds = 29.99f; }, both, -1, "Listening to the low end."},
        {"reset figures once heard: nothing measured in the low band",
         [] (auto& f)
         {
             // Correlation 1.0 together with a side level of exactly -120 is the untouched pair,
             // so the row waits although enough of the song was heard. The next case keeps the
             // correlation and passes at -150 dB, so a test for "at or below -120" would wrongly
             // hide a truly mono low band.
             f.lowCorrelation = 1.0f;
             f.lowSideDb = -120.0f;
         },
         both, -1, "Listening to the low end."},
        {"a measured mono low band",
         [] (auto& f)
         {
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
             // The correlation is held on its passing limit, so the extra 0.1 dB of side level
             // alone fails the row.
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
        {"hearing it keeps the verdict", [] (auto& f) { f.listenMode = mz48::listenLowEnd; }, both, 1,
         "Hearing the low end on its own. Centred and solid is good; wide or hollow is stereo bass."},
        {"hearing it before it is heard",
         [] (auto& f)
         {
             // Listening in is possible before there is a verdict: the sentence changes at once,
             // while the state stays -1 until enough is heard.
             f.heardSeconds = 0.0f;
             f.listenMode = mz48::listenLowEnd;
         },
         both, -1, "Hearing the low end on its own. Centred and solid is good; wide or hollow is stereo bass."},
        {"hearing it when out of phase",
         [] (auto& f)
         {
             // The out-of-phase sentence gives way to the listening one, but the state stays 0, so
             // the row does not turn OK while the user listens.
             f.lowCorrelation = -0.5f;
             f.listenMode = mz48::listenLowEnd;
         },
         both, 0, "Hearing the low end on its own. Centred and solid is good; wide or hollow is stereo bass."},
        {"another listen mode changes nothing", [] (auto& f) { f.listenMode = mz48::listenDeHarshRemoval; }, both, 1,
         "Mono and in phase below 100 Hz."},
        {"listen mode 3 changes nothing", [] (auto& f) { f.listenMode = mz48::listenAfterStreaming; }, both, 1,
         "Mono and in phase below 100 Hz."},
    };
    runTable (table, mz48::lowEndRow);
}
} // namespace
