#pragma once

#include "engine/HeadroomClamp.h"
#include "engine/chain/StereoSection.h"

namespace mz48
{

/** SHINE: 7 kHz high shelves on the mid and on the side, their added part under a headroom
    clamp so that the lift never pushes the peaks more than 1.1 x over the recent ones. */
class Shine
{
public:
    /** How far over its level the added shine may peak before its headroom clamp pulls it in:
        +0.83 dB. */
    static constexpr float margin = 1.1f;

    /** Time constants for the rate, the shelves designed flat; then the start state. */
    void prepare (double sampleRate);

    /** Designs the shelves flat; their states are reset()'s. */
    void designFilters();

    /** Clears the shelves and the clamp. */
    void reset() noexcept;

    /** Follows the two shelf settings (dB); force redesigns whatever the step. */
    void update (float midDb, float sideDb, bool force) noexcept;

    /** One sample of both channels. */
    void process (float& left, float& right) noexcept
    {
        const float mid = (left + right) * 0.5f;
        const float side = (left - right) * 0.5f;
        const float midOut = processUnlessFlat (shineMidShelf, shineMidAppliedDb, mid);
        const float sideOut = processUnlessFlat (shineSideShelf, shineSideAppliedDb, side);

        const float addLeft = (midOut + sideOut) - left;
        const float addRight = (midOut - sideOut) - right;
        headroomClamp (shineEnvelope, shineScale, margin, clampReleaseCoeff, clampRiseCoeff, left, right, addLeft,
                       addRight);
    }

    float getMidAppliedDb() const noexcept { return shineMidAppliedDb; }
    float getSideAppliedDb() const noexcept { return shineSideAppliedDb; }

private:
    double sampleRate = 48000.0;

    Biquad shineMidShelf;
    Biquad shineSideShelf;
    float shineMidAppliedDb = 0.0f;  ///< 0 = bypassed
    float shineSideAppliedDb = 0.0f; ///< 0 = bypassed
    float shineEnvelope = 0.0f, shineScale = 1.0f;
    float clampRiseCoeff = 0.0f;    ///< c(60 ms)
    float clampReleaseCoeff = 0.0f; ///< c(150 ms)
};

} // namespace mz48
