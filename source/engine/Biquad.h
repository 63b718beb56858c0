#pragma once

#include "engine/Decibels.h"

#include <cmath>

namespace mz48
{

/** One second-order section: coefficients worked out in double, kept and run in single
    precision (transposed direct form II, a0 normalised to 1). Default-constructed it is the
    identity. Designers write the five coefficients only, so a redesign in mid-stream keeps
    the states and never clicks. */
struct Biquad
{
    float b0 = 1.0f; ///< feed-forward of x[n]
    float b1 = 0.0f; ///< feed-forward of x[n-1]
    float b2 = 0.0f; ///< feed-forward of x[n-2]
    float a1 = 0.0f; ///< feedback of y[n-1]
    float a2 = 0.0f; ///< feedback of y[n-2]
    float z1 = 0.0f;
    float z2 = 0.0f;

    /** One sample through the section, states advanced. */
    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    /** Clears the states, keeps the coefficients. */
    void clearStates() noexcept { z1 = z2 = 0.0f; }

    /** Takes another section's coefficients, keeps its own states. */
    void copyCoefficientsFrom (const Biquad& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }
};

/** Highest frequency any design may use, as a fraction of the sample rate. The fixed design
    frequencies of the chain (7 kHz shelves, 5 kHz click band, ...) would sit at or above
    Nyquist on 8 or 11.025 kHz devices and turn the sections unstable; every designer moves
    such a frequency down to this fraction so that each section stays stable at every rate. */
constexpr double maxDesignFraction = 0.45;

/** RBJ low-pass: H(s) = 1 / (s^2 + s/Q + 1). Frequency in Hz. */
void designLowPass (Biquad& section, double sampleRate, double frequency, double q) noexcept;

/** RBJ high-pass: H(s) = s^2 / (s^2 + s/Q + 1). Frequency in Hz. */
void designHighPass (Biquad& section, double sampleRate, double frequency, double q) noexcept;

/** RBJ band-pass with 0 dB peak gain: H(s) = (s/Q) / (s^2 + s/Q + 1). */
void designBandPass (Biquad& section, double sampleRate, double frequency, double q) noexcept;

/** RBJ peaking bell: H(s) = (s^2 + s·A/Q + 1) / (s^2 + s/(A·Q) + 1), A = 10^(gain/40). */
void designPeakingBell (Biquad& section, double sampleRate, double frequency, double q, double gainDb) noexcept;

/** RBJ low shelf with shelf slope S; gain in dB below the corner. */
void designLowShelf (Biquad& section, double sampleRate, double frequency, double gainDb, double slope) noexcept;

/** RBJ high shelf with shelf slope S; gain in dB above the corner. */
void designHighShelf (Biquad& section, double sampleRate, double frequency, double gainDb, double slope) noexcept;

/** The one-pole smoothing coefficient c(t) = exp(-1 / (t · rate)) of a time constant in seconds. */
float onePoleCoefficient (double seconds, double sampleRate) noexcept;

/** One step of a one-pole smoother with coefficient c towards target: target + (state - target) c. */
inline float onePoleStep (float state, float target, float c) noexcept
{
    return target + (state - target) * c;
}

/** The same step written from the state's side, state + (target - state)(1 - c), as the rises
    of the gains are; it rounds differently, so the two forms are kept apart. */
inline float onePoleRise (float state, float target, float c) noexcept
{
    return state + (target - state) * (1.0f - c);
}

} // namespace mz48
