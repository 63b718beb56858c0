#pragma once

#include "engine/Biquad.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

/** Adds a pair (addLeft, addRight) to a signal pair under a peak limit: the sum may exceed
    the recent peak of the signal before the addition by at most the margin. Where it would
    go further the added part is withdrawn at once; it returns with the rise coefficient.
    The envelope and the scale are the stage's own state (start 0 and 1). */
inline void headroomClamp (float& envelope, float& scale, float margin, float releaseCoeff, float riseCoeff,
                           float& left, float& right, float addLeft, float addRight) noexcept
{
    const float peak = std::max (std::abs (left), std::abs (right));
    envelope = peak > envelope ? peak : releaseCoeff * envelope + (1.0f - releaseCoeff) * peak;
    const float limit = margin * envelope;

    const auto allowed = [limit] (float x, float a)
    {
        if (std::abs (x + a) > limit && std::abs (a) > 1e-9f)
            return std::clamp ((limit - std::abs (x)) / std::abs (a), 0.0f, 1.0f);
        return 1.0f;
    };
    const float k = std::min (allowed (left, addLeft), allowed (right, addRight));

    scale = scale > k ? k : onePoleRise (scale, k, riseCoeff);
    left += scale * addLeft;
    right += scale * addRight;
}

} // namespace mz48
