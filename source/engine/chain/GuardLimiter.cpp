#include "engine/chain/GuardLimiter.h"

#include "core/CeilingPair.h"
#include "engine/Biquad.h"

namespace mz48
{
namespace
{
/** max(8, round(0.001 x rate)), halves away from zero. */
int lookaheadFor (double rate)
{
    return std::max (8, static_cast<int> (std::round (0.001 * rate)));
}
} // namespace

void GuardLimiter::prepare (double sampleRate)
{
    lookahead = lookaheadFor (sampleRate);
    truePeakFilter = TruePeakFilter (sampleRate);
    const int taps = truePeakFilter.getTapsPerPhase();
    // A value between two samples is known once the detector holds taps / 2 samples after the
    // earlier one: the gain has the rest of the lookahead to reach it.
    boxLength = std::max (1, lookahead - taps / 2 + 1);

    const auto delayLength = static_cast<size_t> (lookahead + 1);
    guardDelayLeft.assign (delayLength, 0.0f);
    guardDelayRight.assign (delayLength, 0.0f);
    guardGainRing.assign (static_cast<size_t> (boxLength + 1), 1.0f);
    guardBoxRing.assign (static_cast<size_t> (boxLength), 1.0f);
    detectorLeft.assign (static_cast<size_t> (2 * taps), 0.0f);
    detectorRight.assign (static_cast<size_t> (2 * taps), 0.0f);

    guardFastRelease = onePoleCoefficient (0.015, sampleRate);
    guardSlowRelease = onePoleCoefficient (0.120, sampleRate);
    guardFlagCoeff = onePoleCoefficient (0.200, sampleRate);
    inputTrackCoeff = onePoleCoefficient (0.150, sampleRate);
    inputHoldLength = static_cast<int> (0.03 * sampleRate);
    reset();
}

void GuardLimiter::reset() noexcept
{
    std::fill (guardDelayLeft.begin(), guardDelayLeft.end(), 0.0f);
    std::fill (guardDelayRight.begin(), guardDelayRight.end(), 0.0f);
    std::fill (guardGainRing.begin(), guardGainRing.end(), 1.0f);
    std::fill (guardBoxRing.begin(), guardBoxRing.end(), 1.0f);
    std::fill (detectorLeft.begin(), detectorLeft.end(), 0.0f);
    std::fill (detectorRight.begin(), detectorRight.end(), 0.0f);
    guardBoxSum = static_cast<double> (guardBoxRing.size());
    guardRingMinimum = 1.0f;
    guardGain = 1.0f;
    guardWrite = 0;
    guardGainWrite = 0;
    detectorIndex = 0;
    guardBoxIndex = 0;
    guardRecount = 0;
    inputHoldLeft = 0;
    guardReleaseFlag = 0.0f;
    inputTrack = 0.0f;
}

void GuardLimiter::resetFigures() noexcept
{
    guardMaxDb = 0.0f;
    guardLowestGain = 1.0f;
}

void GuardLimiter::setUpSubBlock (int bounceFor) noexcept
{
    guardCeiling = 0.9772f * nolq::ceilingPairFor (bounceFor != 0).ceiling;
    guardFloor = 0.5012f * guardCeiling;
}

bool GuardLimiter::isFinite() const noexcept
{
    const auto written = static_cast<size_t> (guardWrite == 0 ? lookahead : guardWrite - 1);
    return std::isfinite (guardGain) && std::isfinite (guardDelayLeft[written]) &&
           std::isfinite (guardDelayRight[written]);
}

} // namespace mz48
