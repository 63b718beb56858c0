#pragma once

#include "engine/Biquad.h"
#include "engine/Decibels.h"
#include "engine/StageSettings.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

/** The auto gain: lifts the signal towards the guard's ceiling, by at most the setting's
    largest boost, falling in 1 s and rising in 3 s, with 1 dB of room kept over the peak held
    for 30 s. */
class AutoGain
{
public:
    /** Time constants for the rate. */
    void prepare (double sampleRate) noexcept;

    /** The hold cleared, the gain back at 1. */
    void reset() noexcept;

    /** The largest boost for the sub-block from the current settings. */
    void setUpSubBlock (const StageSettings& settings) noexcept
    {
        autoGainMaxDb = settings.autoGainMaxDb;
        autoGainLimit = std::pow (10.0f, autoGainMaxDb * 0.05f);
    }

    /** The auto gain stops this far under the guard's ceiling: +1 dB. */
    static constexpr float headroom = 1.122f;

    /** One sample of both channels; ceiling is the guard's (linear). */
    void process (float& left, float& right, float ceiling) noexcept
    {
        const float peak = std::max (std::abs (left), std::abs (right));
        autoGainHold = peak > autoGainHold ? peak : autoGainHold * holdDecayCoeff;

        float target = 1.0f;
        if (autoGainMaxDb > 0.005f && autoGainHold > floorGain)
        {
            const float room = ceiling / (headroom * autoGainHold);
            if (room >= 1.0f)
                target = std::min (autoGainLimit, room);
        }

        const float previous = autoGain;
        if (autoGain > target)
            autoGain = onePoleStep (autoGain, target, autoGainFallCoeff);
        else
            autoGain = onePoleRise (autoGain, target, autoGainRiseCoeff);

        // Close to the target a step falls below the float's resolution and the gain would stop
        // short (rising, 0.05 dB at 48 kHz and 0.2 dB at 192 kHz); from there it moves on by one
        // ulp per sample. While the step still registers, nothing here changes.
        if (autoGain == previous && autoGain != target)
            autoGain = std::nextafter (autoGain, target);

        left *= autoGain;
        right *= autoGain;
    }

    /** Linear gain now. */
    float getGain() const noexcept { return autoGain; }
    /** Linear, the largest boost of the current sub-block. */
    float getLimit() const noexcept { return autoGainLimit; }

private:
    float autoGainHold = 0.0f;
    float holdDecayCoeff = 0.0f; ///< c(30 s)
    float autoGain = 1.0f;
    float autoGainMaxDb = 0.0f;     ///< of the current sub-block
    float autoGainLimit = 1.0f;     ///< 10^(autoGainMaxDb / 20) of the current sub-block
    float autoGainFallCoeff = 0.0f; ///< c(1 s)
    float autoGainRiseCoeff = 0.0f; ///< c(3 s)
};

} // namespace mz48
