#include "engine/meters/TruePeakFilter.h"

#include <iterator>

namespace mz48
{

namespace
{
/** ITU-R BS.1770-4 Annex 2, the 48 coefficients of the 4x interpolator as four phases of 12,
    oldest sample first. Phase p is every fourth coefficient from p; the filter is symmetric,
    so phases 2 and 3 are phases 1 and 0 reversed. */
constexpr float annexInterpolator[TruePeakFilter::factor][TruePeakFilter::tapsPerPhase]{
    {-0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f, -0.1022949218750f, 0.9721679687500f,
     0.1373291015625f, -0.0594482421875f, 0.0332031250000f, -0.0196533203125f, 0.0109863281250f, 0.0017089843750f},
    {-0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f, -0.2003173828125f, 0.7797851562500f,
     0.4650878906250f, -0.1665039062500f, 0.0891113281250f, -0.0517578125000f, 0.0292968750000f, -0.0291748046875f},
    {-0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f, 0.4650878906250f,
     0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f, 0.0330810546875f, -0.0189208984375f},
    {0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f, 0.1373291015625f,
     0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f},
};

/** The Annex's filter rate, Hz: the span in time that the longer filters keep. */
constexpr double annexRate = 48000.0;

/** Kaiser window parameter of the longer filters: a stopband about 60 dB down. */
constexpr double kaiserBeta = 6.0;

constexpr double pi = 3.14159265358979323846;

/** The zeroth-order modified Bessel function of the first kind, by its series. */
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

int tapsPerPhaseFor (double sampleRate)
{
    const int spans = static_cast<int> (std::ceil (sampleRate / annexRate - 1.0e-9));
    return std::clamp (spans, 1, TruePeakFilter::maxTapsPerPhase / TruePeakFilter::tapsPerPhase) *
           TruePeakFilter::tapsPerPhase;
}
} // namespace

TruePeakFilter::TruePeakFilter() noexcept
{
    for (int p = 0; p < factor; ++p)
        std::copy (std::begin (annexInterpolator[p]), std::end (annexInterpolator[p]), coefficients[p]);
    for (int k = 0; k < tapsPerPhase; ++k)
        for (int p = 0; p < factor; ++p)
            byTap[k][p] = coefficients[p][k];
}

TruePeakFilter::TruePeakFilter (double sampleRate) noexcept : TruePeakFilter()
{
    if (!(sampleRate > annexRate))
        return;

    // A Kaiser-windowed sinc of factor * taps points cut at the input's Nyquist frequency, each
    // phase scaled to a gain of 1 at 0 Hz.
    taps = tapsPerPhaseFor (sampleRate);
    const int length = factor * taps;
    const double centre = (length - 1) / 2.0;
    for (int p = 0; p < factor; ++p)
    {
        double sum = 0.0;
        double phase[maxTapsPerPhase]{};
        for (int k = 0; k < taps; ++k)
        {
            const int j = p + factor * k;
            const double t = (j - centre) / factor; // in input samples
            const double sinc = std::abs (t) < 1.0e-12 ? 1.0 : std::sin (pi * t) / (pi * t);
            const double r = 2.0 * j / (length - 1) - 1.0;
            phase[k] = sinc * besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kaiserBeta);
            sum += phase[k];
        }
        for (int k = 0; k < taps; ++k)
        {
            coefficients[p][k] = static_cast<float> (phase[k] / sum);
            byTap[k][p] = coefficients[p][k];
        }
    }
}

} // namespace mz48
