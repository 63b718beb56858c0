#include "ui/EditorTexts.h"

#include "core/CeilingPair.h"
#include "core/ParameterDefinition.h"
#include "ui/PaintHelpers.h"
#include "ui/Palette.h"

#include <cmath>

namespace mz48ui
{

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to its source file. The two ceilings in the text repeat the
// values of outMark and have to change with them.
const char* const outMeterTooltip =
    "OUT: what leaves the Sorvalin, before your channel fader (your DAW's meter on this strip is after the fader, so "
    "it can read lower). The marked line is the ceiling it never goes past: -1 dB true peak for Streaming, -0.5 dB "
    "for Mastering.";

const char* const checksPillTooltip =
    "Is this mix ready to send? Opens the checks, and Bouncing for: Streaming or Mastering.";

PillState levelPillState (mz48::LearnState learnState, bool relearnSuggested, bool learnedInBounce, float learnedTrimDb)
{
    if (learnState == mz48::learnLocked && relearnSuggested)
        return {"RELEARN?", Palette::amber, false,
                "The mix is now a lot louder than when the Sorvalin learned it. Click to learn the new level."};
    if (learnState == mz48::learnLocked && learnedInBounce)
        return {"LEARNED IN BOUNCE", Palette::amber, false,
                "The Sorvalin learned the level during the bounce, so the start of that bounce may differ slightly. "
                "Bounce again for an exact match. Click to relearn."};
    if (learnState == mz48::learnLocked)
        return {"LOCKED", Palette::ok, false,
                "The Sorvalin has learned this mix's level (trim " + decimalText (learnedTrimDb) +
                    " dB) and it's saved with your session. Click to relearn."};
    if (learnState == mz48::learnListening)
        return {"LISTENING", Palette::alert, true,
                "Learning the level of your mix. Play the loudest part for a few seconds; it locks by itself after a "
                "minute. Click to lock now."};
    return {"WAITING", Palette::idle, false,
            "Press play: the Sorvalin learns your mix's level, so it sounds the same however hot the mix arrives."};
}

PillState checksPillState (bool mastering, const std::vector<mz48::CheckRow>& rows)
{
    const juce::String label = mastering ? "MASTERING" : "STREAMING";
    const auto known = mz48::knownCount (rows);
    // With no verdict yet there is no count to show, only the target's name on an idle LED.
    if (known == 0)
        return {label, Palette::idle, false, {}};
    const auto ok = mz48::okCount (rows);
    // Out of every row, not of the rows decided so far: the count grows as the song plays.
    return {label + "   " + juce::String (ok) + "/" + juce::String (static_cast<int> (rows.size())) + " OK",
            ok == known ? Palette::ok : Palette::amber,
            false,
            {}};
}

PillState comparePillState (bool bypassed)
{
    if (bypassed)
        return {"BYPASSED", Palette::amber, false,
                "You're hearing your mix without the Sorvalin, at the same level (IN still applies). Click to hear the "
                "Sorvalin again."};
    return {"COMPARE", Palette::idle, false,
            "Hear your mix without the Sorvalin at the same level, so you compare the sound and not the volume. Use "
            "this, not your DAW's on/off button."};
}

juce::String inTrimReadout (float trimDb)
{
    return trimValueToText (trimDb);
}

float outMark (bool mastering)
{
    return nolq::truePeakCeilingDbFor (mastering);
}

juce::String outReadout (bool mastering)
{
    return withTypographicMinus (juce::String (outMark (mastering), 1)) + (mastering ? " dB" : " dBTP");
}

juce::String inMeterTooltip (float longHoldDb, float appliedAutoTrimDb)
{
    // Tested first, so a hot input hides the note about the automatic trim. The advice aims for
    // peaks at -3 dB or lower: a hold of -0.4 gives ceil (2.6), so 3 dB down, landing at -3.4.
    if (longHoldDb > -1.0f)
        return "Too hot going in: peaks are reaching " + juce::String (longHoldDb, 1) +
               " dB. The Sorvalin has to hold them back, which can pump. Drag IN down about " +
               juce::String (static_cast<int> (std::ceil (longHoldDb + 3.0f))) +
               " dB. This is measured BEFORE your channel fader (inserts always are), so it reads hotter than the "
               "meter on the strip. Turning the fader down will not help the Sorvalin: use IN.";
    // The "none yet" value of 1.0 fails this test and falls through to the general text.
    if (appliedAutoTrimDb < -0.05f)
        return "IN: the Sorvalin set this to " + juce::String (appliedAutoTrimDb, 1) +
               " dB when it learned your mix, because it arrived hotter than -2 dB, which leaves the Sorvalin no "
               "room to work. Drag to change it: lower gives the Sorvalin more room and a quieter result. "
               "Double-click for 0 dB. COMPARE plays your mix at this same level.";
    return "IN: your mix as it arrives at the Sorvalin, before your channel fader. The Sorvalin only turns it down by "
           "itself if the mix arrives hotter than -2 dB. Drag down to give the Sorvalin more room (and a quieter "
           "result). Double-click for 0 dB.";
}

} // namespace mz48ui
