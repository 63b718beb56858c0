/*
 * Fades between the processed signal and a delayed, gain-scaled copy of the input, keeping the two
 * aligned in time. prepareDelay and prepareRamps must run before mixDry; setTargets then steers
 * the ramps from block to block. Both channels share one ring index.
 */
#include "core/DryPath.h"

#include <algorithm>
#include <cmath>

namespace nolq
{

float DryPath::trimGain (float trimDb) noexcept
{
    // -20 dB gives 0.1; the cut-off returns exact zero where the power would still leave 0.00001.
    return trimDb <= -100.0f ? 0.0f : std::pow (10.0f, trimDb / 20.0f);
}

void DryPath::prepareDelay (int latency)
{
    dryDelayLength = latency;
    for (auto& ring : dryDelay)
        ring.assign (static_cast<size_t> (std::max (latency, 1)), 0.0f);
    dryDelayIndex = 0;
}

void DryPath::prepareRamps (double sampleRate, float gain, bool bypassed)
{
    const int rampSteps = static_cast<int> (std::floor (sampleRate * rampSeconds));
    bypassMix.reset (rampSteps);
    dryGain.reset (rampSteps);

    dryGain.setCurrentAndTargetValue (gain);
    bypassMix.setCurrentAndTargetValue (bypassed ? 1.0f : 0.0f);
}

void DryPath::setTargets (float gain, bool bypassed) noexcept
{
    dryGain.setTargetValue (gain);
    bypassMix.setTargetValue (bypassed ? 1.0f : 0.0f);
}

void DryPath::mixDry (juce::AudioBuffer<float>& buffer, int offset, int count, int channels,
                      const juce::AudioBuffer<float>& work) noexcept
{
    // work needs two channels even when channels is 1.
    const float* const wet[] = {work.getReadPointer (0), work.getReadPointer (1)};
    float* out[2] = {buffer.getWritePointer (0, offset), channels > 1 ? buffer.getWritePointer (1, offset) : nullptr};

    for (int i = 0; i < count; ++i)
    {
        const float mix = bypassMix.getNextValue();
        const float gain = dryGain.getNextValue();

        for (int c = 0; c < channels; ++c)
        {
            float dry = out[c][i];
            if (dryDelayLength > 0)
            {
                // The old sample is read before the new one takes its slot, so with length 3 a
                // sample returns three samples later. This runs even at mix 0, so the ring holds
                // recent input when a fade starts.
                auto& ring = dryDelay[static_cast<size_t> (c)];
                const float delayed = ring[static_cast<size_t> (dryDelayIndex)];
                ring[static_cast<size_t> (dryDelayIndex)] = dry;
                dry = delayed;
            }

            const float w = wet[c][i];
            out[c][i] = w + mix * (gain * dry - w);
        }

        if (dryDelayLength > 0 && ++dryDelayIndex >= dryDelayLength)
            dryDelayIndex = 0;
    }
}

} // namespace nolq
