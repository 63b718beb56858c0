/*
 * Limits stereo audio in place to a true-peak ceiling, delaying it so that one gain shared by both
 * channels can come down before a peak leaves. prepare sizes the delay and must run before
 * process. reset clears the history but keeps those sizes.
 */
#include "core/TruePeakCeiling.h"

#include "engine/Biquad.h"

#include <algorithm>
#include <cmath>

namespace nolq
{

void TruePeakCeiling::prepare (double sampleRate)
{
    detector.prepare (sampleRate);
    // At 48 kHz this is 24 samples, which makes latency the detector's lag plus 23.
    const int ramp = std::max (2, static_cast<int> (std::round (0.0005 * sampleRate)));
    box.prepare (ramp);
    // A value between two samples is known lag samples after the earlier one; the gain then
    // has ramp - 1 samples to reach it.
    latency = detector.getLag() + ramp - 1;

    delayLeft.assign (static_cast<size_t> (latency + 1), 0.0f);
    delayRight.assign (static_cast<size_t> (latency + 1), 0.0f);
    releaseCoeff = mz48::onePoleCoefficient (0.015, sampleRate);
    reset();
}

void TruePeakCeiling::reset() noexcept
{
    detector.reset();
    box.reset();
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    delayWrite = 0;
    gain = 1.0f;
}

void TruePeakCeiling::process (float* left, float* right, int count, float ceiling) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float peak = detector.push (left[i], right[i]).truePeak;
        const float average = box.push (peak > ceiling ? ceiling / peak : 1.0f);
        // A drop is taken at once; only the recovery is smoothed.
        gain = gain > average ? average : mz48::onePoleRise (gain, average, releaseCoeff);

        const auto write = static_cast<size_t> (delayWrite);
        delayLeft[write] = left[i];
        delayRight[write] = right[i];
        // In a ring of latency + 1 slots, the one after the newest is the oldest, written latency
        // samples ago.
        delayWrite = delayWrite + 1 == latency + 1 ? 0 : delayWrite + 1;
        left[i] = gain * delayLeft[static_cast<size_t> (delayWrite)];
        right[i] = gain * delayRight[static_cast<size_t> (delayWrite)];
    }
}

} // namespace nolq
