#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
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

/** Pink noise (Kellet's filter over Gaussian white noise) scaled so that its largest sample is
    peak, the same for the same seed. */
inline std::vector<float> pinkNoise (int length, float peak, unsigned seed)
{
    std::mt19937 generator (seed);
    std::normal_distribution<float> white;
    std::vector<float> out (static_cast<size_t> (length));
    float b[7]{};
    float largest = 1.0e-9f;
    for (auto& x : out)
    {
        const float w = white (generator);
        b[0] = 0.99886f * b[0] + w * 0.0555179f;
        b[1] = 0.99332f * b[1] + w * 0.0750759f;
        b[2] = 0.96900f * b[2] + w * 0.1538520f;
        b[3] = 0.86650f * b[3] + w * 0.3104856f;
        b[4] = 0.55000f * b[4] + w * 0.5329522f;
        b[5] = -0.7616f * b[5] - w * 0.0168980f;
        x = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362f;
        b[6] = w * 0.115926f;
        largest = std::max (largest, std::abs (x));
    }
    for (auto& x : out)
        x *= peak / largest;
    return out;
}

/** An exponential sine sweep from f0 to f1 Hz over the whole length. */
inline std::vector<float> sweep (int length, double f0, double f1, double rate, float amplitude)
{
    constexpr double twoPi = 6.283185307179586;
    const double seconds = length / rate, k = std::log (f1 / f0);
    std::vector<float> out (static_cast<size_t> (length));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        out[i] =
            amplitude * static_cast<float> (std::sin (twoPi * f0 * seconds / k * (std::exp (t / seconds * k) - 1.0)));
    }
    return out;
}

/** A square wave of +-amplitude, not band-limited, starting high. */
inline std::vector<float> square (int length, double frequency, double rate, float amplitude)
{
    std::vector<float> out (static_cast<size_t> (length));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = std::fmod (static_cast<double> (i) * frequency / rate, 1.0) < 0.5 ? amplitude : -amplitude;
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

/** A stereo mix: a bass line, a chord, a bright tone and noise under a beat, with kick-like
    transients; peakDb sets its raw level (its loudest transient). */
inline Stereo beatMix (double rate, double seconds, double peakDb)
{
    const auto n = static_cast<size_t> (seconds * rate);
    Stereo audio (n);
    juce::Random random (7);
    const double twoPi = 6.283185307179586;
    const double gain = std::pow (10.0, peakDb / 20.0) / 1.6;

    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const double beatPhase = std::fmod (t, 0.5);
        const double kick =
            std::exp (-beatPhase * 30.0) * std::sin (twoPi * (50.0 + 120.0 * std::exp (-beatPhase * 40.0)) * t);
        const double bass = 0.35 * std::sin (twoPi * (55.0 + 27.5 * std::floor (std::fmod (t, 4.0))) * t);
        const double chord =
            0.15 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.18 * t) + std::sin (twoPi * 329.63 * t));
        const double bright = 0.1 * std::sin (twoPi * 3150.0 * t) + 0.05 * std::sin (twoPi * 7919.0 * t);

        for (int c = 0; c < 2; ++c)
        {
            const double spread = c == 0 ? 1.0 : -1.0;
            const double noise = 0.15 * (2.0 * random.nextDouble() - 1.0);
            (c == 0 ? audio.left : audio.right)[i] =
                static_cast<float> (gain * (0.6 * kick + bass + chord + spread * bright + noise));
        }
    }
    return audio;
}

} // namespace testsignals
