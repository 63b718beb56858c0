/*
 * Turns a corner frequency with its Q, gain or slope into the five coefficients of a Biquad. Each
 * filter designer takes the cosine and sine of its frequency from angleFor, works out the raw
 * terms in double and hands them to store, which divides by a0 and writes floats. The states z1
 * and z2 are left alone, so a running section can be redesigned between two samples.
 */
#include "engine/Biquad.h"

#include <algorithm>
#include <cmath>

namespace mz48
{
namespace
{
/** The angle, its cosine and sine at a design frequency kept below Nyquist. */
struct DesignAngle
{
    double cw;
    double sw;
};

DesignAngle angleFor (double sampleRate, double frequency) noexcept
{
    // Unlimited, 7000 Hz at a rate of 8000 Hz would lie above Nyquist, where the sine, and with it
    // alpha, turns negative. Here it becomes 3600 Hz.
    const double f = std::min (frequency, maxDesignFraction * sampleRate);
    const double w = 6.283185307179586 * f / sampleRate;
    return {std::cos (w), std::sin (w)};
}

void store (Biquad& section, double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    section.b0 = static_cast<float> (b0 / a0);
    section.b1 = static_cast<float> (b1 / a0);
    section.b2 = static_cast<float> (b2 / a0);
    section.a1 = static_cast<float> (a1 / a0);
    section.a2 = static_cast<float> (a2 / a0);
}

double shelfAlpha (double sw, double a, double slope) noexcept
{
    // At a slope of 1 the first term vanishes and alpha is sw / sqrt(2) whatever the gain. The
    // slope must be above zero because it is a divisor.
    return sw / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
}
} // namespace

void designLowPass (Biquad& section, double sampleRate, double frequency, double q) noexcept
{
    const auto [cw, sw] = angleFor (sampleRate, frequency);
    const double alpha = sw / (2.0 * q);
    store (section, (1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

void designHighPass (Biquad& section, double sampleRate, double frequency, double q) noexcept
{
    const auto [cw, sw] = angleFor (sampleRate, frequency);
    const double alpha = sw / (2.0 * q);
    store (section, (1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

void designBandPass (Biquad& section, double sampleRate, double frequency, double q) noexcept
{
    const auto [cw, sw] = angleFor (sampleRate, frequency);
    const double alpha = sw / (2.0 * q);
    store (section, alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

void designPeakingBell (Biquad& section, double sampleRate, double frequency, double q, double gainDb) noexcept
{
    const auto [cw, sw] = angleFor (sampleRate, frequency);
    const double alpha = sw / (2.0 * q);
    // Half the gain goes into the numerator and half into the denominator: +6 dB gives a = 1.41
    // and a * a = 2 at the centre. At 0 dB both sides are equal, so a section at rest passes its
    // input unchanged.
    const double a = std::pow (10.0, gainDb / 40.0);
    store (section, 1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a);
}

void designLowShelf (Biquad& section, double sampleRate, double frequency, double gainDb, double slope) noexcept
{
    const auto [cw, sw] = angleFor (sampleRate, frequency);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double r = 2.0 * std::sqrt (a) * shelfAlpha (sw, a, slope);
    store (section, a * ((a + 1.0) - (a - 1.0) * cw + r), 2.0 * a * ((a - 1.0) - (a + 1.0) * cw),
           a * ((a + 1.0) - (a - 1.0) * cw - r), (a + 1.0) + (a - 1.0) * cw + r, -2.0 * ((a - 1.0) + (a + 1.0) * cw),
           (a + 1.0) + (a - 1.0) * cw - r);
}

void designHighShelf (Biquad& section, double sampleRate, double frequency, double gainDb, double slope) noexcept
{
    const auto [cw, sw] = angleFor (sampleRate, frequency);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double r = 2.0 * std::sqrt (a) * shelfAlpha (sw, a, slope);
    store (section, a * ((a + 1.0) + (a - 1.0) * cw + r), -2.0 * a * ((a - 1.0) + (a + 1.0) * cw),
           a * ((a + 1.0) + (a - 1.0) * cw - r), (a + 1.0) - (a - 1.0) * cw + r, 2.0 * ((a - 1.0) - (a + 1.0) * cw),
           (a + 1.0) - (a - 1.0) * cw - r);
}

float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    // 20 ms at 48 kHz is 960 samples, which gives exp(-1/960) = 0.99896.
    return static_cast<float> (std::exp (-1.0 / (seconds * sampleRate)));
}

} // namespace mz48
