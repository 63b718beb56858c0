/*
 * Bends stereo peaks under a ceiling in two passes of the same tanh curve, first oversampled and
 * then at the base rate. The second pass must come last, since the filters on the way down can
 * lift samples above the first asymptote again. The oversampler is dereferenced unchecked, so
 * prepare has to run before processing or asking for the latency.
 */
#include "core/SoftClipper.h"

#include <cmath>

namespace nolq
{

void SoftClipper::prepare (double sampleRate, int maximumChunk)
{
    // The count is an exponent of two: 48 kHz takes two stages to 192 kHz, and 96 kHz takes one to
    // the same rate.
    const size_t stages = sampleRate <= 60000.0 ? 2 : 1;
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, stages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    oversampler->initProcessing (static_cast<size_t> (maximumChunk));
    oversampler->reset();
}

int SoftClipper::getLatencyInSamples() const
{
    return juce::roundToInt (oversampler->getLatencyInSamples());
}

void SoftClipper::process (float* left, float* right, int count, nolq::CeilingPair ceiling) noexcept
{
    clipOversampled (left, right, count, ceiling);
    clipBaseRate (left, right, count, ceiling);
}

void SoftClipper::clipOversampled (float* left, float* right, int count, nolq::CeilingPair ceiling) noexcept
{
    // The block only points at the caller's samples, so the way down writes the result back in
    // place.
    float* work[] = {left, right};
    juce::dsp::AudioBlock<float> block (work, 2, static_cast<size_t> (count));
    auto upsampled = oversampler->processSamplesUp (block);
    const float overKnee = oversampledScale * ceiling.knee;
    const float overCeiling = oversampledScale * ceiling.ceiling;
    for (size_t c = 0; c < upsampled.getNumChannels(); ++c)
        softClip (upsampled.getChannelPointer (c), static_cast<int> (upsampled.getNumSamples()), overKnee, overCeiling);
    oversampler->processSamplesDown (block);
}

void SoftClipper::clipBaseRate (float* left, float* right, int count, nolq::CeilingPair ceiling) noexcept
{
    const float baseKnee = baseKneeScale * ceiling.ceiling;
    softClip (left, count, baseKnee, ceiling.ceiling);
    softClip (right, count, baseKnee, ceiling.ceiling);
}

void SoftClipper::softClip (float* samples, int count, float knee, float asymptote) noexcept
{
    // Must be above zero, as it divides below. With knee 0.5 and asymptote 1.0, a sample of -1.0
    // becomes -(0.5 + 0.5 * tanh 1), about -0.88. The curve leaves the knee with slope 1, so there
    // is no corner.
    const float range = asymptote - knee;
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float magnitude = std::abs (x);
        if (magnitude > knee)
            samples[i] = std::copysign (knee + range * std::tanh ((magnitude - knee) / range), x);
    }
}

} // namespace nolq
