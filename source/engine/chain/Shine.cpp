/*
 * Designs the two shelves and redesigns them when their settings move. The applied gains record
 * what each filter was last designed for, and process also reads them to bypass a flat shelf, so
 * filter and record must change together.
 */
#include "engine/chain/Shine.h"

#include <cmath>

namespace mz48
{

void Shine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    clampRiseCoeff = onePoleCoefficient (0.060, newSampleRate);
    clampReleaseCoeff = onePoleCoefficient (0.150, newSampleRate);
    designFilters();
    reset();
}

void Shine::designFilters()
{
    designHighShelf (shineMidShelf, sampleRate, 7000.0, 0.0, 0.6);
    designHighShelf (shineSideShelf, sampleRate, 7000.0, 0.0, 0.6);
    shineMidAppliedDb = 0.0f;
    shineSideAppliedDb = 0.0f;
}

void Shine::reset() noexcept
{
    shineMidShelf.clearStates();
    shineSideShelf.clearStates();
    shineEnvelope = 0.0f;
    shineScale = 1.0f;
}

void Shine::update (float midDb, float sideDb, bool force) noexcept
{
    // Measured against the last designed gain, so slow drifts add up: steps of 0.002 dB trigger a
    // redesign at the third.
    if (force || std::abs (midDb - shineMidAppliedDb) > 0.005f)
    {
        designHighShelf (shineMidShelf, sampleRate, 7000.0, midDb, 0.6);
        shineMidAppliedDb = midDb;
    }
    if (force || std::abs (sideDb - shineSideAppliedDb) > 0.005f)
    {
        designHighShelf (shineSideShelf, sampleRate, 7000.0, sideDb, 0.6);
        shineSideAppliedDb = sideDb;
    }
}

} // namespace mz48
