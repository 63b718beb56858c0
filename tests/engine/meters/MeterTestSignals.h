#pragma once

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

/** Reference responses and probe signals for the meter tests: the designs are worked out here
    from the cookbook formulas and the meters' own constants, never taken from the product. */
namespace metertests
{
inline constexpr double twoPi = 6.283185307179586;

/** The rates users run. */
inline constexpr double userRates[] = {44100.0, 48000.0, 88200.0, 96000.0, 192000.0};

/** A meter prepared for the rate a test runs at. */
template <typename Meter> class MeterAtRate : public testing::TestWithParam<double>
{
protected:
    void SetUp() override { meter.prepare (rate); }

    const double rate = GetParam();
    Meter meter;
};

inline double powerDb (double power)
{
    return 10.0 * std::log10 (power);
}

/** A second-order section in double, a0 = 1. */
struct Section
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** |H| at a frequency in Hz. */
    double magnitude (double frequency, double rate) const
    {
        const std::complex<double> z = std::polar (1.0, -twoPi * frequency / rate);
        return std::abs ((b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z));
    }

    /** The section as the engine keeps it: each coefficient rounded to single precision, which
        moves a low corner at 192 kHz by a measurable amount. */
    Section inSinglePrecision() const
    {
        const auto f = [] (double c) { return static_cast<double> (static_cast<float> (c)); };
        return {f (b0), f (b1), f (b2), f (a1), f (a2)};
    }
};

/** Cookbook high shelf, gain in dB above the corner, shelf slope S. */
inline Section highShelf (double rate, double frequency, double gainDb, double slope)
{
    const double a = std::pow (10.0, gainDb / 40.0), w = twoPi * frequency / rate;
    const double cw = std::cos (w);
    const double alpha = std::sin (w) / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
    const double r = 2.0 * std::sqrt (a) * alpha, a0 = (a + 1.0) - (a - 1.0) * cw + r;
    return {a * ((a + 1.0) + (a - 1.0) * cw + r) / a0, -2.0 * a * ((a - 1.0) + (a + 1.0) * cw) / a0,
            a * ((a + 1.0) + (a - 1.0) * cw - r) / a0, 2.0 * ((a - 1.0) - (a + 1.0) * cw) / a0,
            ((a + 1.0) - (a - 1.0) * cw - r) / a0};
}

inline Section highPass (double rate, double frequency, double q)
{
    const double w = twoPi * frequency / rate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
    return {(1.0 + cw) / 2.0 / a0, -(1.0 + cw) / a0, (1.0 + cw) / 2.0 / a0, -2.0 * cw / a0, (1.0 - alpha) / a0};
}

inline Section lowPass (double rate, double frequency, double q)
{
    const double w = twoPi * frequency / rate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
    return {(1.0 - cw) / 2.0 / a0, (1.0 - cw) / a0, (1.0 - cw) / 2.0 / a0, -2.0 * cw / a0, (1.0 - alpha) / a0};
}

/** Cookbook band-pass with a 0 dB peak. */
inline Section bandPass (double rate, double frequency, double q)
{
    const double w = twoPi * frequency / rate, alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
    return {alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0};
}

/** The K-weighting as the meters build it: a +4 dB shelf at 1681 Hz (S 1), then a high-pass
    at 38 Hz (Q 0.5), in single precision; the power gain in dB of both stages. */
inline double kWeightingDb (double frequency, double rate)
{
    const double shelf = highShelf (rate, 1681.0, 4.0, 1.0).inSinglePrecision().magnitude (frequency, rate);
    const double highPassGain = highPass (rate, 38.0, 0.5).inSinglePrecision().magnitude (frequency, rate);
    return 20.0 * std::log10 (shelf * highPassGain);
}

/** A tone at 1 on the left as a sine and on the right as a cosine: after any pair of identical
    linear filters, the sum of both channels' squares is |H|^2 at every sample, so a power
    read over any stretch is exact, not only over whole periods. */
class QuadratureTone
{
public:
    QuadratureTone (double frequency, double rate, double peak = 1.0)
        : step (twoPi * frequency / rate), amplitude (peak)
    {
    }

    /** The next n samples of both channels. */
    void fill (std::vector<float>& left, std::vector<float>& right, int n)
    {
        left.resize (static_cast<size_t> (n));
        right.resize (static_cast<size_t> (n));
        for (size_t i = 0; i < left.size(); ++i, ++position)
        {
            const double phase = step * static_cast<double> (position);
            left[i] = static_cast<float> (amplitude * std::sin (phase));
            right[i] = static_cast<float> (amplitude * std::cos (phase));
        }
    }

private:
    double step, amplitude;
    long position = 0;
};

/** ITU-R BS.1770-4 Annex 2's 4x interpolator as the Annex prints it: phase p's twelve
    coefficients, the first applied to the newest sample. */
inline constexpr double annexPhases[4][12]{
    {0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
     0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500},
    {-0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
     0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375},
    {-0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
     0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875},
    {-0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
     0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750},
};

/** The true peak of a signal by the Annex's filter in double: the largest magnitude of the
    samples and of every phase's output over each run of twelve samples. */
inline double annexTruePeak (const std::vector<float>& x)
{
    double peak = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        peak = std::max (peak, std::abs (static_cast<double> (x[n])));
        for (const auto& phase : annexPhases)
        {
            double y = 0.0;
            for (size_t k = 0; k < 12 && k <= n; ++k)
                y += phase[k] * x[n - k];
            peak = std::max (peak, std::abs (y));
        }
    }
    return peak;
}

/** The K-weighted mean square of both channels that reads as `lufs`. */
inline double meanSquareFor (double lufs)
{
    return std::pow (10.0, (lufs + 0.691) / 10.0);
}

/** The power gain in dB that a meter's filters give a tone: `feed` runs both channels of a
    quadrature tone through the meter and `sum` reads the meter's running sum of both channels'
    squares. The first `settleSeconds` let the filters ring in; the sum then grows by |H|^2 per
    sample over the next `measureSeconds`. */
template <typename Feed, typename Sum>
double filteredPowerDb (double frequency, double rate, double settleSeconds, double measureSeconds, Feed&& feed,
                        Sum&& sum)
{
    QuadratureTone tone (frequency, rate);
    std::vector<float> left, right;
    const int settle = static_cast<int> (settleSeconds * rate), measure = static_cast<int> (measureSeconds * rate);
    tone.fill (left, right, settle);
    feed (left.data(), right.data(), settle);
    const double before = sum();
    tone.fill (left, right, measure);
    feed (left.data(), right.data(), measure);
    return powerDb ((sum() - before) / measure);
}
} // namespace metertests
