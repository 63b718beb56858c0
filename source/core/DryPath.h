#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace nolq
{

/** The dry side of bypass and compare: the input delayed by the processor's latency and
    trimmed like the engine's input, mixed over the processed signal with 25 ms ramps. */
class DryPath
{
public:
    /** Ramp length of the mix and of the dry gain, s. */
    static constexpr double rampSeconds = 0.025;

    /** The dry gain for an input trim in dB; a trim at -100 dB or below is silence. */
    static float trimGain (float trimDb) noexcept;

    /** Message thread: rings of latency samples (at least one), emptied. */
    void prepareDelay (int latency);

    /** Message thread: ramps for the rate, both snapped to their targets. */
    void prepareRamps (double sampleRate, float gain, bool bypassed);

    /** Targets of a block: the dry gain (linear) and whether the dry signal is heard. */
    void setTargets (float gain, bool bypassed) noexcept;

    /** Replaces count samples of the first channels (one or two) of buffer from offset by the
        processed work channels mixed with the delayed dry input found there; each ramp moves
        once per sample. */
    void mixDry (juce::AudioBuffer<float>& buffer, int offset, int count, int channels,
                 const juce::AudioBuffer<float>& work) noexcept;

    int getDelayLength() const noexcept { return dryDelayLength; }

private:
    std::array<std::vector<float>, 2> dryDelay;
    int dryDelayIndex = 0;
    int dryDelayLength = 0;
    /** 0 = processed output, 1 = dry input. */
    juce::SmoothedValue<float> bypassMix;
    /** Linear gain of the dry path. */
    juce::SmoothedValue<float> dryGain;
};

} // namespace nolq
