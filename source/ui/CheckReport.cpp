#include "ui/CheckReport.h"

#include "ui/PaintHelpers.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

namespace
{
constexpr float heardSeconds = 30.0f;
constexpr float toneHeardSeconds = 20.0f;
constexpr float streamedHeardSeconds = 30.0f;

/** The reset values of the peaks and of the low band's side level, dB: nothing measured yet. */
constexpr float noPeakDb = floorDb;
constexpr float lowSideResetDb = floorDb;

/** One decimal, correctly rounded, ASCII hyphen for negatives. */
juce::String f1 (float x)
{
    return juce::String (x, 1);
}

/** One decimal with the typographic minus. */
juce::String d1 (float x)
{
    return mz48ui::decimalText (x);
}

/** A whole number as an int; figures from a damaged state block may be huge or NaN,
    which a plain cast would turn into undefined behaviour. */
int wholeNumber (double x)
{
    return std::isfinite (x) ? static_cast<int> (std::clamp (x, -1.0e6, 1.0e6)) : 0;
}

/** The next whole dB upward. */
int wholeUp (float x)
{
    return wholeNumber (std::ceil (x));
}

/** The nearest whole number, halves to the even neighbour. */
int nearestEven (float x)
{
    return wholeNumber (std::nearbyint (x));
}

/** Enough time with signal: silence, and audio too quiet for the loudness to follow, do not count. */
bool heard (const ReportFigures& r)
{
    return r.heardSeconds >= heardSeconds;
}

CheckRow row (const char* title, ListenMode listenKey, CheckState state, const juce::String& text)
{
    return {title, text, state, listenKey};
}
} // namespace

CheckRow peaksRow (const ReportFigures& r)
{
    constexpr const char* title = "Peaks";
    const auto in = r.inputPeakDb, g = r.guardMaxDb, tp = r.truePeakDb;
    const juce::String guardNote =
        g >= 1.0f ? " The Sorvalin held the loudest peaks back by up to " + f1 (g) + " dB." : juce::String();

    if (!heard (r))
        return row (title, listenNormal, stillListening, "Play at least 30 seconds of the song.");
    if (in > 0.1f)
        return row (title, listenNormal, needsCheck,
                    "Your mix reaches +" + f1 (in) + " dBFS going into the Sorvalin. Turn IN down about " +
                        juce::String (wholeUp (in + 3.0f)) + " dB, not the fader after the Sorvalin.");
    if (in > -0.1f)
        return row (title, listenNormal, needsCheck,
                    "Your mix arrives at " + d1 (in) +
                        " dBFS, so it may be clipping already, and the Sorvalin has to hold every peak back. "
                        "Turn IN down about 3 dB.");
    if (g >= 1.5f)
        return row (title, listenNormal, needsCheck,
                    "The Sorvalin held peaks back by up to " + f1 (g) + " dB, which can pump. Turn IN down about " +
                        juce::String (wholeUp (g + 1.0f)) + " dB for a cleaner result.");
    // The output's true peak is not measured while only the low end or what de-harsh removes is heard.
    if (tp <= noPeakDb)
        return row (title, listenNormal, stillListening, "Play at least 30 seconds of the song.");
    if (r.mastering)
    {
        if (tp <= -3.0f)
            return row (title, listenNormal, checkOk,
                        "Highest peak " + d1 (tp) + " dBTP. Plenty of headroom for mastering." + guardNote);
        return row (title, listenNormal, needsCheck,
                    "Peaks reach " + d1 (tp) + " dBTP. Turn the mix down about " + juce::String (wholeUp (tp + 3.0f)) +
                        " dB so mastering has room.");
    }
    if (tp <= -0.95f)
        return row (title, listenNormal, checkOk, "Highest peak " + d1 (tp) + " dBTP. Safe for streaming." + guardNote);
    return row (title, listenNormal, needsCheck,
                "Peaks reach " + d1 (tp) + " dBTP and may clip after streaming conversion.");
}

CheckRow lowEndRow (const ReportFigures& r)
{
    auto result = [&r]
    {
        constexpr const char* title = "Low end";
        // Both figures exactly at their reset values: the low band never carried enough to measure
        // (a measured mono low band reads far under -120 dB of side, not exactly at it).
        if (!heard (r) || (r.lowCorrelation == 1.0f && r.lowSideDb == lowSideResetDb))
            return row (title, listenLowEnd, stillListening, "Listening to the low end.");
        if (r.lowCorrelation >= 0.5f && r.lowSideDb <= -15.0f)
            return row (title, listenLowEnd, checkOk, "Mono and in phase below 100 Hz.");
        if (r.lowCorrelation < 0.0f)
            return row (title, listenLowEnd, needsCheck,
                        "Out of phase below 100 Hz. Check stereo bass or kick samples.");
        return row (title, listenLowEnd, needsCheck, "Wide below 100 Hz. Check stereo bass, synths or reverbs.");
    }();

    if (r.listenMode == listenLowEnd)
        result.text = "Hearing the low end on its own. Centred and solid is good; wide or hollow is stereo bass.";
    return result;
}

namespace
{
/** The first tone finding that calls for a check, or nothing when the balance is fine. */
juce::String toneFinding (const ReportFigures& r)
{
    if (r.tonePeakDb >= 5.5f)
        return "A sharp peak around " + formatKiloHertz (r.tonePeakHz) +
               " will sound harsh. Look for a big EQ boost or a ringing sound there.";
    if (r.toneLowDb <= -3.5f && r.toneLowMidDb <= -3.5f)
        return "Thin and honky: the mids and highs sit well above the low end. Check for a big EQ boost.";
    if (r.tonePresDb >= 5.0f)
        return "Upper mids (2-5 kHz) are pushed, so it may sound harsh on earbuds. Ease vocals or guitars there.";
    if (r.toneLowMidDb >= 4.5f)
        return "Muddy: too much 200-400 Hz. Try cutting a little around 300 Hz on bass, guitars or keys.";
    if (r.toneLowDb >= 5.5f)
        return "Boomy: a lot of low end below 160 Hz. Check the kick and bass levels.";
    if (r.toneAirDb <= -10.5f)
        return "Dull top end above 6 kHz. A gentle high shelf on the mix or cymbals could open it up.";
    if (r.toneAirDb >= 5.0f)
        return "Very bright above 6 kHz. It may sound hissy or thin. Check cymbals, vocals and high shelves.";
    if (r.tonePresDb <= -4.5f)
        return "Upper mids (2-5 kHz) are low, so it may sound distant. Lift vocals or guitars a little there.";
    if (r.toneLowMidDb <= -6.5f)
        return "Thin: not much 200-400 Hz body. Try less high-pass on guitars, keys or vocals.";
    if (r.toneLowDb <= -4.0f)
        return "Light on low end below 160 Hz. Check the kick and bass, or high-pass filters set too high.";
    return {};
}
} // namespace

CheckRow toneRow (const ReportFigures& r)
{
    constexpr const char* title = "Tone";
    // Gated by its own seconds: only loud enough passages count towards the tone balance.
    if (r.toneSeconds < toneHeardSeconds)
        return row (title, listenNormal, stillListening, "Listening to the overall tone.");
    const auto finding = toneFinding (r);
    if (finding.isEmpty())
        return row (title, listenNormal, checkOk, "Close to the shape of a finished record.");
    return row (title, listenNormal, needsCheck, finding);
}

CheckRow harshnessRow (const ReportFigures& r)
{
    auto result = [&r]
    {
        constexpr const char* title = "Harshness";
        if (!heard (r))
            return row (title, listenDeHarshRemoval, stillListening, "Listening for harsh spikes.");
        if (r.harshPerMinute < 6.0f)
            return row (title, listenDeHarshRemoval, checkOk, "No harsh spikes beyond what the Sorvalin smooths out.");
        return row (title, listenDeHarshRemoval, needsCheck,
                    "Harsh around " + f1 (r.harshHz / 1000.0f) + " kHz, " +
                        juce::String (nearestEven (r.harshPerMinute)) + " times a minute. Check cymbals or the vocal.");
    }();

    if (r.listenMode == listenDeHarshRemoval)
        result.text = "Hearing what de-harsh takes out, 12 dB up. Near silence means it has little to do.";
    return result;
}

CheckRow dynamicsRow (const ReportFigures& r)
{
    constexpr const char* title = "Dynamics";
    const float bar = r.mastering ? 10.0f : 8.0f;
    // A PLR of exactly 0 is its reset value: no block has been loud enough for the loudness yet.
    if (!heard (r) || r.plrDb == 0.0f)
        return row (title, listenNormal, stillListening, "Listening to how much the mix moves.");
    if (r.plrDb >= bar)
        return row (title, listenNormal, checkOk, "Plenty of movement left. Not squashed.");
    return row (title, listenNormal, needsCheck,
                "This mix arrives already squashed (PLR " + f1 (r.plrDb) +
                    " dB). If a limiter sits before the Sorvalin, move it after.");
}

CheckRow afterStreamingRow (const ReportFigures& r)
{
    constexpr const char* title = "After streaming";
    const auto sp = r.streamedPeakDb;
    // The round trip counts silence too, so it also waits for the song to have been heard and a
    // peak to have counted.
    if (r.streamedSeconds < streamedHeardSeconds || !heard (r) || sp <= noPeakDb)
        return row (title, listenAfterStreaming, stillListening,
                    "Listening through a streaming encode (Opus, 96 kbps).");
    if (sp <= -0.1f)
        return row (title, listenAfterStreaming, checkOk,
                    "Peaks reach " + d1 (sp) + " dBTP once encoded. No clipping on playback.");
    return row (title, listenAfterStreaming, needsCheck,
                "Encoding pushes peaks to " + d1 (sp) + " dBTP, so it can click on playback. Bounce about " +
                    juce::String (std::max (1, wholeUp (sp + 1.0f))) + " dB quieter to give the encoder room.");
}

std::vector<CheckRow> checkRows (const ReportFigures& figures)
{
    return {peaksRow (figures),     lowEndRow (figures),   toneRow (figures),
            harshnessRow (figures), dynamicsRow (figures), afterStreamingRow (figures)};
}

juce::String statusTimeText (juce::int64 millisecondsSince1970)
{
    return juce::Time (millisecondsSince1970).toString (false, true, false, false).toUpperCase();
}

juce::String statusLine (const ReportFigures& r)
{
    const auto s = wholeNumber (r.seconds);
    const auto clock = juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
    if (r.reportHeld)
        return "LAST BOUNCE    " + clock + "    " + statusTimeText (r.time);
    return "LIVE    " + clock + " HEARD";
}

juce::String formatKiloHertz (float hz)
{
    return f1 (hz / 1000.0f) + " kHz";
}

int knownCount (const std::vector<CheckRow>& rows)
{
    return static_cast<int> (
        std::count_if (rows.begin(), rows.end(), [] (const CheckRow& r) { return r.state >= needsCheck; }));
}

int okCount (const std::vector<CheckRow>& rows)
{
    return static_cast<int> (
        std::count_if (rows.begin(), rows.end(), [] (const CheckRow& r) { return r.state == checkOk; }));
}

} // namespace mz48
