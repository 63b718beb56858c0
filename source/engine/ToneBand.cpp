/*
 * Averages band levels as powers rather than decibels, so louder bands dominate: 0 and 10 dB give
 * about 7.4 dB, not 5.
 */
#include "engine/ToneBand.h"

#include <cmath>

namespace mz48
{

double bandAverageDb (const ToneBand (&bands)[numToneBands], const std::array<double, numToneBands>& levels, double lo,
                      double hi)
{
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < numToneBands; ++i)
    {
        const auto& band = bands[i];
        const double centre = band.centreHz;
        if (band.enabled && centre >= 0.95 * lo && centre <= 1.05 * hi)
        {
            sum += std::pow (10.0, levels[static_cast<size_t> (i)] / 10.0);
            ++count;
        }
    }
    // The tiny offset keeps the logarithm finite if the powers underflow to zero.
    return count > 0 ? 10.0 * std::log10 (sum / count + 1e-30) : 0.0;
}

} // namespace mz48
