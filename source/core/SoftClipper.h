#pragma once

#include "core/CeilingPair.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace nolq
{

/** The two soft clips after the engine: one on the oversampled signal, one at the base rate,
    both under the ceiling pair of the chosen bounce target. */
class SoftClipper
{
public:
    /** The oversampled clip's knee and asymptote, as fractions of the pair's knee base and ceiling. */
    static constexpr float oversampledScale = 0.966f;
    /** The base-rate clip's knee as a fraction of the ceiling, its asymptote. */
    static constexpr float baseKneeScale = 0.983f;

    /** Message thread: a new two-channel oversampler, 4x up to 60 kHz and 2x above, for chunks
        of up to maximumChunk samples. */
    void prepare (double sampleRate, int maximumChunk);

    /** False until prepare has run. */
    bool isPrepared() const noexcept { return oversampler != nullptr; }

    /** Samples of delay the oversampler adds, rounded. */
    int getLatencyInSamples() const;

    /** Clips count samples of both channels in place: oversampled, then at the base rate. */
    void process (float* left, float* right, int count, nolq::CeilingPair ceiling) noexcept;

    /** The first stage: up, the soft clip with the knee at 0.966 of the knee base and the asymptote
        at 0.966 of the ceiling, and down again. */
    void clipOversampled (float* left, float* right, int count, nolq::CeilingPair ceiling) noexcept;

    /** The second stage: the soft clip with the knee at 0.983 of the ceiling and the ceiling as
        its asymptote. */
    static void clipBaseRate (float* left, float* right, int count, nolq::CeilingPair ceiling) noexcept;

    /** Above the knee, a tanh curve towards the asymptote; at or below it, samples pass unchanged. */
    static void softClip (float* samples, int count, float knee, float asymptote) noexcept;

    const juce::dsp::Oversampling<float>* getOversampler() const noexcept { return oversampler.get(); }

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
};

} // namespace nolq
