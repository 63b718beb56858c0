#pragma once

#include <cmath>
#include <complex>
#include <vector>

/** Helpers for the tests of single chain stages: the analytic response of the cookbook designs
    the stages are designed with, a tone's complex amplitude, and a level crossing. */
namespace endstage
{

constexpr double twoPi = 6.283185307179586;

using Complex = std::complex<double>;

inline int samplesIn (double seconds, double rate)
{
    return static_cast<int> (std::lround (seconds * rate));
}

/** A second-order section in double, a0 normalised to 1. */
struct Section
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** H(e^jw) at frequency hz. */
    Complex at (double hz, double rate) const
    {
        const Complex z1 = std::polar (1.0, -twoPi * hz / rate);
        const Complex z2 = z1 * z1;
        return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
    }
};

/** The cookbook's common quantities for a corner or centre frequency. */
struct Corner
{
    double cw, sw;

    Corner (double hz, double rate) : cw (std::cos (twoPi * hz / rate)), sw (std::sin (twoPi * hz / rate)) {}
};

/** Coefficients are worked out in double and kept in single precision: at low corners and
    high rates that rounding alone moves the response by tenths of a dB, so it is the design. */
inline Section normalised (double b0, double b1, double b2, double a0, double a1, double a2)
{
    const auto kept = [a0] (double b) { return static_cast<double> (static_cast<float> (b / a0)); };
    return {kept (b0), kept (b1), kept (b2), kept (a1), kept (a2)};
}

/** RBJ low-pass, H(s) = 1 / (s^2 + s/Q + 1). */
inline Section lowPass (double hz, double q, double rate)
{
    const Corner c (hz, rate);
    const double alpha = c.sw / (2.0 * q);
    return normalised ((1.0 - c.cw) / 2.0, 1.0 - c.cw, (1.0 - c.cw) / 2.0, 1.0 + alpha, -2.0 * c.cw, 1.0 - alpha);
}

/** RBJ high-pass, H(s) = s^2 / (s^2 + s/Q + 1). */
inline Section highPass (double hz, double q, double rate)
{
    const Corner c (hz, rate);
    const double alpha = c.sw / (2.0 * q);
    return normalised ((1.0 + c.cw) / 2.0, -(1.0 + c.cw), (1.0 + c.cw) / 2.0, 1.0 + alpha, -2.0 * c.cw, 1.0 - alpha);
}

/** RBJ band-pass with 0 dB peak, H(s) = (s/Q) / (s^2 + s/Q + 1). */
inline Section bandPass (double hz, double q, double rate)
{
    const Corner c (hz, rate);
    const double alpha = c.sw / (2.0 * q);
    return normalised (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c.cw, 1.0 - alpha);
}

/** RBJ peaking bell, A = 10^(dB/40). */
inline Section peakingBell (double hz, double q, double gainDb, double rate)
{
    const Corner c (hz, rate);
    const double a = std::pow (10.0, gainDb / 40.0), alpha = c.sw / (2.0 * q);
    return normalised (1.0 + alpha * a, -2.0 * c.cw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c.cw, 1.0 - alpha / a);
}

/** RBJ high shelf with shelf slope S, gain in dB above the corner. */
inline Section highShelf (double hz, double gainDb, double slope, double rate)
{
    const Corner c (hz, rate);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double alpha = c.sw / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
    const double r = 2.0 * std::sqrt (a) * alpha;
    return normalised (a * ((a + 1.0) + (a - 1.0) * c.cw + r), -2.0 * a * ((a - 1.0) + (a + 1.0) * c.cw),
                       a * ((a + 1.0) + (a - 1.0) * c.cw - r), (a + 1.0) - (a - 1.0) * c.cw + r,
                       2.0 * ((a - 1.0) - (a + 1.0) * c.cw), (a + 1.0) - (a - 1.0) * c.cw - r);
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

/** The complex amplitude of the tone at hz in x[start, start + length): 2/N sum x e^(-jwn).
    Exact for whole periods, and for a window of many periods close enough elsewhere. */
inline Complex toneIn (const std::vector<float>& x, int start, int length, double hz, double rate)
{
    Complex sum = 0.0;
    for (int n = 0; n < length; ++n)
        sum += static_cast<double> (x[static_cast<size_t> (start + n)]) * std::polar (1.0, -twoPi * hz * n / rate);
    return sum * (2.0 / length);
}

/** What a stage did to the tone at hz: its complex amplitude out over in, on the same window. */
inline Complex toneGain (const std::vector<float>& in, const std::vector<float>& out, int start, int length, double hz,
                         double rate)
{
    return toneIn (out, start, length, hz, rate) / toneIn (in, start, length, hz, rate);
}

/** The first index from start on where x has fallen to level or below (falling) or risen to it
    or above; -1 if never. */
inline int firstCrossing (const std::vector<double>& x, int start, double level, bool falling)
{
    for (size_t i = static_cast<size_t> (start); i < x.size(); ++i)
        if (falling ? x[i] <= level : x[i] >= level)
            return static_cast<int> (i);
    return -1;
}

/** The standard rates where the rate matters. */
inline const std::vector<double>& userRates()
{
    static const std::vector<double> rates{44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
    return rates;
}

} // namespace endstage
