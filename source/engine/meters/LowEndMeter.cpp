/*
 * Derives both figures from three running sums of products, so that no samples are kept; while
 * either channel's sum is at most 1e-9 the previous figures stand.
 */
#include "engine/meters/LowEndMeter.h"

#include "engine/chain/Cascade.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

void LowEndMeter::prepare (double sampleRate)
{
    designCascade (lowMeterFilter, [sampleRate] (Biquad& s) { designLowPass (s, sampleRate, 90.0, 0.70710678); });
    reset();
}

void LowEndMeter::reset() noexcept
{
    clearStates (lowMeterFilter);
    lowLL = lowRR = lowLR = 0.0;
    lowCorrelation = 1.0f;
    lowSideDb = floorDb;
}

void LowEndMeter::updateFigures() noexcept
{
    if (lowLL > 1e-9 && lowRR > 1e-9)
    {
        lowCorrelation = static_cast<float> (lowLR / std::sqrt (lowLL * lowRR));
        // Rounding can take this difference just below zero for near-mono material, and the
        // logarithm needs a positive argument.
        const double side = std::max (0.0, (lowLL + lowRR - 2.0 * lowLR) / 4.0);
        const double mid = (lowLL + lowRR + 2.0 * lowLR) / 4.0;
        lowSideDb = static_cast<float> (10.0 * std::log10 ((side + 1e-15) / (mid + 1e-15)));
    }
}

} // namespace mz48
