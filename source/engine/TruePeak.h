#pragma once

#include <algorithm>
#include <cmath>

namespace mz48
{

/** The 4x true peak around sample b: |b| and three Catmull-Rom points between a and b,
    from the samples c, a, b (oldest first) and the newest x. */
inline float truePeakBetween (float c, float a, float b, float x) noexcept
{
    const float d = 3.0f * (a - b) + x - c;
    const float e = 2.0f * c - 5.0f * a + 4.0f * b - x;
    const auto at = [a, b, c, d, e] (float t) { return ((d * t + e) * t + (b - c)) * (t * 0.5f) + a; };
    return std::max ({std::abs (b), std::abs (at (0.25f)), std::abs (at (0.5f)), std::abs (at (0.75f))});
}

} // namespace mz48
