#pragma once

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

} // namespace testsignals
