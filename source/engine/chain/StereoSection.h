#pragma once

#include "engine/chain/Cascade.h"

namespace mz48
{

/** One filter section per channel with the gain it was last designed with. A section whose
    applied gain is exactly 0 dB is bypassed with cleared states, so that it starts from rest
    when it comes back; otherwise both channels run through it. */
struct StereoSection
{
    Biquad channel[2];      ///< left, right
    float appliedDb = 0.0f; ///< 0 = bypassed

    /** Runs both channels through the sections, or clears them while bypassed; true when they ran. */
    bool process (float& left, float& right) noexcept
    {
        if (appliedDb == 0.0f)
        {
            clearStates();
            return false;
        }
        left = channel[0].process (left);
        right = channel[1].process (right);
        return true;
    }

    /** Redesigns both channels alike for a new applied gain; the states are kept. */
    template <typename Design> void design (float gainDb, Design&& designer)
    {
        appliedDb = gainDb;
        designCascade (channel, designer);
    }

    void clearStates() noexcept { mz48::clearStates (channel); }
};

/** One section that is bypassed with cleared states while its applied gain is exactly 0 dB. */
inline float processUnlessFlat (Biquad& section, float appliedDb, float x) noexcept
{
    if (appliedDb != 0.0f)
        return section.process (x);
    section.clearStates();
    return x;
}

} // namespace mz48
