#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <random>
#include <vector>

/** Known test signals, one channel each. */
namespace testsignals
{

/** Uniform white noise in -amplitude..amplitude, the same for the same seed. */
inline std::vector<float> noise (int length, float amplitude, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> out (static_cast<size_t> (length));
    for (auto& x : out)
        x = distribution (generator);
    return out;
}

/** A sine starting at phase 0. */
inline std::vector<float> sine (int length, double frequency, double rate, float amplitude)
{
    constexpr double twoPi = 6.283185307179586;
    std::vector<float> out (static_cast<size_t> (length));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * static_cast<float> (std::sin (twoPi * frequency * static_cast<double> (i) / rate));
    return out;
}

/** Two channels of equal length. */
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t length) : left (length, 0.0f), right (length, 0.0f) {}
    int size() const { return static_cast<int> (left.size()); }
};

/** Independent uniform noise on each channel, from JUCE's generator. */
inline Stereo stereoNoise (size_t length, int seed, float level)
{
    juce::Random random (seed);
    Stereo audio (length);
    for (size_t i = 0; i < length; ++i)
    {
        audio.left[i] = level * (2.0f * random.nextFloat() - 1.0f);
        audio.right[i] = level * (2.0f * random.nextFloat() - 1.0f);
    }
    return audio;
}

} // namespace testsignals
