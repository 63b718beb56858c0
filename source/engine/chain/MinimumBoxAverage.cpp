/*
 * Sizes and refills the rings behind push with unity gains.
 */
#include "engine/chain/MinimumBoxAverage.h"

namespace mz48
{

void MinimumBoxAverage::prepare (int length)
{
    // push divides by this length, so it must not be 0.
    boxLength = std::max (1, length);
    gains.assign (static_cast<size_t> (boxLength + 1), 1.0f);
    minima.assign (static_cast<size_t> (boxLength), 1.0f);
    reset();
}

void MinimumBoxAverage::reset() noexcept
{
    std::fill (gains.begin(), gains.end(), 1.0f);
    std::fill (minima.begin(), minima.end(), 1.0f);
    // Has to match the refilled ring: a sum of ones.
    boxSum = static_cast<double> (minima.size());
    minimum = 1.0f;
    gainWrite = boxIndex = recount = 0;
}

} // namespace mz48
