#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

/** Small tools for the stage tests (tones come from support/TestSignals.h): the rates users run,
    the analytic RBJ responses the stages are designed with, tone phasors by correlation and the
    time constant of an exponential. */
namespace stagetests
{

constexpr double twoPi = 6.283185307179586;

/** The rates users run. */
constexpr double userRates[] = {44100.0, 48000.0, 88200.0, 96000.0, 192000.0};

/** Normalised second-order coefficients, worked out here in double from the cookbook and
    rounded to float as the stages store them (at 192 kHz that rounding alone moves a 25 Hz
    corner's response by a few tenths of a dB). */
struct Design
{
    double b0, b1, b2, a1, a2;
};

inline double stored (double coefficient)
{
    return static_cast<double> (static_cast<float> (coefficient));
}

inline Design normalised (double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {stored (b0 / a0), stored (b1 / a0), stored (b2 / a0), stored (a1 / a0), stored (a2 / a0)};
}

inline Design rbjLowPass (double rate, double f, double q)
{
    const double w = twoPi * f / rate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return normalised ((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

inline Design rbjHighPass (double rate, double f, double q)
{
    const double w = twoPi * f / rate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return normalised ((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

inline Design rbjPeaking (double rate, double f, double q, double gainDb)
{
    const double w = twoPi * f / rate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    const double a = std::pow (10.0, gainDb / 40.0);
    return normalised (1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a);
}

/** Low shelf with shelf slope S; gainDb below the corner. */
inline Design rbjLowShelf (double rate, double f, double gainDb, double slope)
{
    const double w = twoPi * f / rate, cw = std::cos (w);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double alpha = std::sin (w) / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
    const double r = 2.0 * std::sqrt (a) * alpha;
    return normalised (a * ((a + 1.0) - (a - 1.0) * cw + r), 2.0 * a * ((a - 1.0) - (a + 1.0) * cw),
                       a * ((a + 1.0) - (a - 1.0) * cw - r), (a + 1.0) + (a - 1.0) * cw + r,
                       -2.0 * ((a - 1.0) + (a + 1.0) * cw), (a + 1.0) + (a - 1.0) * cw - r);
}

/** Complex response of a design at f. */
inline std::complex<double> response (const Design& d, double rate, double f)
{
    const std::complex<double> z1 = std::polar (1.0, -twoPi * f / rate), z2 = z1 * z1;
    return (d.b0 + d.b1 * z1 + d.b2 * z2) / (1.0 + d.a1 * z1 + d.a2 * z2);
}

inline double toDb (double magnitude)
{
    return 20.0 * std::log10 (magnitude);
}

/** Phasor A e^(j phi) of the component A sin(2 pi f n / rate + phi) of x over [start, start + count),
    found by correlation with sin and cos; count should span whole periods. */
inline std::complex<double> phasor (const std::vector<float>& x, double f, double rate, int start, int count)
{
    double s = 0.0, c = 0.0;
    for (int n = start; n < start + count; ++n)
    {
        const double w = twoPi * f * static_cast<double> (n) / rate;
        s += static_cast<double> (x[static_cast<size_t> (n)]) * std::sin (w);
        c += static_cast<double> (x[static_cast<size_t> (n)]) * std::cos (w);
    }
    return {2.0 * s / count, 2.0 * c / count};
}

/** Samples in the given number of whole periods of f, rounded to the nearest sample. */
inline int periodsLength (double f, double rate, int periods)
{
    return static_cast<int> (std::lround (periods * rate / f));
}

/** Seconds from the first sample at or past index `from` where |trace - goal| <= distance, to the
    first where it is <= distance / e: one time constant of an exponential approach to goal. */
inline double timeConstant (const std::vector<float>& trace, double goal, double distance, double rate, int from = 0)
{
    int first = -1;
    for (int n = from; n < static_cast<int> (trace.size()); ++n)
    {
        const double d = std::abs (static_cast<double> (trace[static_cast<size_t> (n)]) - goal);
        if (first < 0 && d <= distance)
            first = n;
        if (first >= 0 && d <= distance / std::exp (1.0))
            return (n - first) / rate;
    }
    return -1.0;
}

/** One case of a table (with a `name`) at one rate. */
template <typename Case> struct AtRate
{
    Case c;
    double rate;
};

/** Every case of a table at every user rate. */
template <typename Case, size_t N> std::vector<AtRate<Case>> atEveryRate (const Case (&cases)[N])
{
    std::vector<AtRate<Case>> params;
    for (const double rate : userRates)
        for (const auto& c : cases)
            params.push_back ({c, rate});
    return params;
}

/** Test name: the case's name and the rate. */
template <typename Case> std::string nameAtRate (const testing::TestParamInfo<AtRate<Case>>& param)
{
    return std::string (param.param.c.name) + "_" + std::to_string (static_cast<int> (param.param.rate));
}

} // namespace stagetests
