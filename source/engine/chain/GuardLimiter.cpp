/*
 * Prepares, clears and configures the limiter that process runs sample by sample in the header.
 * prepare has to come first, because process indexes the delay rings it allocates; setUpSubBlock
 * then sets the two bounds that the threshold moves between. reset restarts the audio state but
 * leaves those bounds and the reduction figures alone.
 */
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
    truePeakDetector.prepare (sampleRate);
    // A value between two samples is known lag samples after the earlier one: the gain has the
    // rest of the lookahead to reach it.
    guardBox.prepare (lookahead - truePeakDetector.getLag() + 1);
    // One slot more than the delay: process writes, advances, then reads the slot it will
    // overwrite next, which is lookahead samples old.
    guardDelayLeft.assign (static_cast<size_t> (lookahead + 1), 0.0f);
    guardDelayRight.assign (static_cast<size_t> (lookahead + 1), 0.0f);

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
    guardBox.reset();
    truePeakDetector.reset();
    guardGain = 1.0f;
    guardWrite = 0;
    inputHoldLeft = 0;
    guardReleaseFlag = 0.0f;
    inputTrack = 0.0f;
}

void GuardLimiter::resetFigures() noexcept
{
    // Both go back together: with an old low left in guardLowestGain, recordReduction would ignore
    // later, smaller reductions.
    guardMaxDb = 0.0f;
    guardLowestGain = 1.0f;
}

void GuardLimiter::setUpSubBlock (int bounceFor) noexcept
{
    guardCeiling = ceilingUnderClip * nolq::ceilingPairFor (bounceFor != 0).ceiling;
    guardFloor = floorUnderCeiling * guardCeiling;
}

bool GuardLimiter::isFinite() const noexcept
{
    // process has already advanced guardWrite, so the newest sample lies one slot behind it; from
    // 0 that wraps to the last slot.
    const auto written = static_cast<size_t> (guardWrite == 0 ? lookahead : guardWrite - 1);
    return std::isfinite (guardGain) && std::isfinite (guardDelayLeft[written]) &&
           std::isfinite (guardDelayRight[written]);
}

} // namespace mz48
