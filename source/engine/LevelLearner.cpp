/*
 * Finds a quantile without a full sort, reordering only the scratch copy so that the values keep
 * their order.
 */
#include "engine/LevelLearner.h"

#include <algorithm>

namespace mz48
{

float percentileOf (const std::vector<float>& values, std::vector<float>& scratch, float fraction)
{
    if (values.empty())
        return -120.0f;

    scratch.assign (values.begin(), values.end());
    const auto last = static_cast<float> (values.size() - 1);
    // The rank is truncated, not interpolated: 10 values at 0.9 give 8.1, so index 8.
    const int k = std::max (0, static_cast<int> (std::min (last * fraction, last)));
    const auto nth = scratch.begin() + k;
    std::nth_element (scratch.begin(), nth, scratch.end());
    return *nth;
}

} // namespace mz48
