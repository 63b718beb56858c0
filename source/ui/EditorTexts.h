#pragma once

#include "engine/LearnState.h"
#include "ui/CheckReport.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What the editor writes into its pills, meter readouts and tooltips, as pure functions of the
// values it reads on its tick, so the wording can be checked without a window.
namespace mz48ui
{

/** What a status pill shows: its text, LED colour and pulse, and its tooltip. */
struct PillState
{
    juce::String text;
    juce::Colour colour;
    bool pulse = false;
    juce::String tooltip; ///< empty where the pill's tooltip is fixed
};

/** The LEVEL pill for the learner's state; the two flags only count while locked. learnedTrimDb
    in dB. */
PillState levelPillState (mz48::LearnState learnState, bool relearnSuggested, bool learnedInBounce,
                          float learnedTrimDb);

/** The CHECKS pill: the bounce target, and how many rows are OK once any has a verdict. */
PillState checksPillState (bool mastering, const std::vector<mz48::CheckRow>& rows);

/** The A/B pill: "BYPASSED" while compare or bypass is on, else "COMPARE". */
PillState comparePillState (bool bypassed);

/** The IN meter's readout for the "inTrim" value in dB: "−3.0 dB", "0.0 dB". */
juce::String inTrimReadout (float trimDb);

/** The OUT meter's mark in dB: the ceiling of the bounce target. */
float outMark (bool mastering);

/** The OUT meter's readout: "−1.0 dBTP" for streaming, "−0.5 dB" for mastering. */
juce::String outReadout (bool mastering);

/** The IN meter's tooltip for its long hold (dB) and the last automatic trim (dB; 1.0 = none yet). */
juce::String inMeterTooltip (float longHoldDb, float appliedAutoTrimDb);

/** The OUT meter's fixed tooltip. */
extern const char* const outMeterTooltip;

/** The CHECKS pill's fixed tooltip. */
extern const char* const checksPillTooltip;

} // namespace mz48ui
