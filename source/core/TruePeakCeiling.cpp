#include "core/TruePeakCeiling.h"

#include "engine/Biquad.h"

#include <algorithm>
#include <cmath>

namespace nolq
{

void TruePeakCeiling::prepare (double sampleRate)
{
    filter = mz48::TruePeakFilter (sampleRate);
    const int taps = filter.getTapsPerPhase();
    boxLength = std::max (2, static_cast<int> (std::round (0.0005 * sampleRate)));
    // A value between two samples is known taps / 2 samples after the earlier one; the gain
    // then has boxLength - 1 samples to reach it.
    latency = taps / 2 + boxLength - 1;

    detectorLeft.assign (static_cast<size_t> (2 * taps), 0.0f);
    detectorRight.assign (static_cast<size_t> (2 * taps), 0.0f);
    delayLeft.assign (static_cast<size_t> (latency + 1), 0.0f);
    delayRight.assign (static_cast<size_t> (latency + 1), 0.0f);
    gainRing.assign (static_cast<size_t> (boxLength + 1), 1.0f);
    boxRing.assign (static_cast<size_t> (boxLength), 1.0f);
    releaseCoeff = mz48::onePoleCoefficient (0.015, sampleRate);
    reset();
}

void TruePeakCeiling::reset() noexcept
{
    std::fill (detectorLeft.begin(), detectorLeft.end(), 0.0f);
    std::fill (detectorRight.begin(), detectorRight.end(), 0.0f);
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    std::fill (gainRing.begin(), gainRing.end(), 1.0f);
    std::fill (boxRing.begin(), boxRing.end(), 1.0f);
    boxSum = static_cast<double> (boxRing.size());
    detectorIndex = delayWrite = gainWrite = boxIndex = recount = 0;
    ringMinimum = 1.0f;
    gain = 1.0f;
}

void TruePeakCeiling::process (float* left, float* right, int count, float ceiling) noexcept
{
    for (int i = 0; i < count; ++i)
        processSample (left[i], right[i], ceiling);
}

float TruePeakCeiling::processSample (float& left, float& right, float ceiling) noexcept
{
    const float peak = detectTruePeak (left, right);
    const float average = boxAverage (peak > ceiling ? ceiling / peak : 1.0f);
    gain = gain > average ? average : gain + (average - gain) * (1.0f - releaseCoeff);

    const auto write = static_cast<size_t> (delayWrite);
    delayLeft[write] = left;
    delayRight[write] = right;
    delayWrite = delayWrite + 1 == latency + 1 ? 0 : delayWrite + 1;
    left = gain * delayLeft[static_cast<size_t> (delayWrite)];
    right = gain * delayRight[static_cast<size_t> (delayWrite)];
    return gain;
}

float TruePeakCeiling::detectTruePeak (float left, float right) noexcept
{
    const auto taps = static_cast<size_t> (filter.getTapsPerPhase());
    const auto at = static_cast<size_t> (detectorIndex);
    detectorLeft[at] = detectorLeft[at + taps] = left;
    detectorRight[at] = detectorRight[at + taps] = right;
    detectorIndex = detectorIndex + 1 == static_cast<int> (taps) ? 0 : detectorIndex + 1;

    const auto oldest = static_cast<size_t> (detectorIndex);
    return filter.interpolatedPeak (detectorLeft.data() + oldest, detectorRight.data() + oldest);
}

float TruePeakCeiling::boxAverage (float required) noexcept
{
    const auto write = static_cast<size_t> (gainWrite);
    const float leaving = gainRing[write];
    gainRing[write] = required;
    gainWrite = gainWrite + 1 == boxLength + 1 ? 0 : gainWrite + 1;

    if (required <= ringMinimum)
    {
        ringMinimum = required;
    }
    else if (leaving == ringMinimum)
    {
        ringMinimum = 1.0f;
        for (const float g : gainRing)
            ringMinimum = std::min (ringMinimum, g);
    }

    const auto box = static_cast<size_t> (boxIndex);
    boxSum += static_cast<double> (ringMinimum) - static_cast<double> (boxRing[box]);
    boxRing[box] = ringMinimum;
    boxIndex = boxIndex + 1 == boxLength ? 0 : boxIndex + 1;

    if (++recount == 4096)
    {
        recount = 0;
        boxSum = 0.0;
        for (const float m : boxRing)
            boxSum += static_cast<double> (m);
    }
    return static_cast<float> (boxSum / boxLength);
}

} // namespace nolq
