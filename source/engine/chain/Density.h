#pragma once

#include "engine/Biquad.h"
#include "engine/Decibels.h"
#include "engine/StageSettings.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

/** Density: a gentle cubic curve on the signal scaled to its held peak, weighted in only while
    the held peak sits within 13 dB of the reference level; the level the curve adds is taken
    back (by at most 3 dB) from the powers before and after it. */
class Density
{
public:
    /** Time constants for the rate. */
    void prepare (double sampleRate) noexcept;

    /** Clears the hold, the weight and the powers. */
    void reset() noexcept;

    void setUpSubBlock (const StageSettings& settings) noexcept { densityAmount = settings.densityAmount; }

    /** The level the curve is measured against, -18 dB under the makeup. */
    static constexpr float referenceGain = 0.1259f;
    /** The curve's scale never comes under +8 dB above that reference. */
    static constexpr float scaleFloorGain = 2.512f;

    /** One sample of both channels; makeup is the gain applied just before (it sets the reference). */
    void process (float& left, float& right, float makeup) noexcept
    {
        const float peak = std::max (std::abs (left), std::abs (right));
        densityHold = peak > densityHold ? peak : densityHold * holdDecayCoeff;

        const float ref = referenceGain * makeup;
        float w = 0.0f;
        if (densityAmount > 0.0005f && densityHold > floorGain && ref > 1e-9f)
        {
            const float ratio = densityHold / ref;
            const float level = peakDb (ratio);
            w = std::clamp ((13.0f - level) * 0.25f, 0.0f, 1.0f);
        }
        densityWeight = onePoleStep (densityWeight, w, densityWeightCoeff);

        const float amount = densityAmount * densityWeight;
        if (amount > 0.0005f)
            applyCurve (left, right, amount, std::max (scaleFloorGain * ref, densityHold));
        else
            densityPrePower = densityPostPower = 0.0f;
    }

private:
    void applyCurve (float& left, float& right, float amount, float sc) noexcept
    {
        const auto curve = [amount, sc] (float x)
        {
            const float u = x / sc;
            return ((1.0f + amount) * u - amount * u * u * u) * sc;
        };
        const float yLeft = curve (left), yRight = curve (right);
        const float pre = left * left + right * right;
        const float post = yLeft * yLeft + yRight * yRight;
        densityPrePower = onePoleStep (densityPrePower, pre, densityPowerCoeff);
        densityPostPower = onePoleStep (densityPostPower, post, densityPowerCoeff);
        const float comp =
            densityPostPower > 1e-12f ? std::clamp (std::sqrt (densityPrePower / densityPostPower), 0.7f, 1.0f) : 1.0f;
        left = comp * yLeft;
        right = comp * yRight;
    }

    float densityHold = 0.0f;
    float holdDecayCoeff = 0.0f; ///< c(30 s)
    float densityWeight = 0.0f;
    float densityWeightCoeff = 0.0f; ///< c(1 s)
    float densityPrePower = 0.0f, densityPostPower = 0.0f;
    float densityPowerCoeff = 0.0f; ///< c(3 s)
    float densityAmount = 0.0f;     ///< of the current sub-block
};

} // namespace mz48
