#pragma once

#include <algorithm>
#include <cmath>

namespace mz48
{

/** The 4x interpolator behind every true peak the product measures or limits: ITU-R BS.1770-4
    Annex 2's own filter up to 48 kHz (48 taps, 12 per phase). The Annex designs it for 48 kHz,
    where it spans 250 us and its transition lies between about 20 and 24 kHz. Run as it is at
    96 kHz it would span half that time and leave the band from about 40 kHz partly unmeasured,
    where a soft clip puts much of its overshoot; so above 48 kHz the filter keeps the Annex's
    span in time instead: 12 taps per phase for every 48 kHz begun (24 at 88.2 and 96 kHz, 48 at
    176.4 and 192 kHz, and no more above), a Kaiser-windowed sinc cut at the input's Nyquist
    frequency.

    Phase p's output over the last taps samples (oldest first) is the signal interpolated
    between the two samples at the window's centre, taps / 2 and taps / 2 - 1 samples before
    the newest. */
class TruePeakFilter
{
public:
    static constexpr int factor = 4;
    /** Taps per phase of the Annex's filter, used up to 48 kHz. */
    static constexpr int tapsPerPhase = 12;
    static constexpr int maxTapsPerPhase = 4 * tapsPerPhase;

    /** The Annex's filter, for 48 kHz and below. */
    TruePeakFilter() noexcept;

    /** The filter for a rate in Hz (see above); computes its coefficients, so not on the audio thread. */
    explicit TruePeakFilter (double sampleRate) noexcept;

    /** Taps per phase of the filter in use. */
    int getTapsPerPhase() const noexcept { return taps; }

    /** Phase p's coefficients (p below factor), oldest sample first, getTapsPerPhase() of them. */
    const float* getPhase (int p) const noexcept { return coefficients[p]; }

    /** The largest magnitude, over both channels, of the four phases' outputs over a window of
        getTapsPerPhase() samples (oldest first) and of the window's two centre samples. */
    float interpolatedPeak (const float* left, const float* right) const noexcept
    {
        // The four phases side by side: one four-wide multiply-add per tap and channel.
        Phases yLeft{}, yRight{};
        for (int k = 0; k < taps; ++k)
        {
            yLeft += byTap[k] * left[k];
            yRight += byTap[k] * right[k];
        }

        const int centre = taps / 2;
        float peak = std::max ({std::abs (left[centre - 1]), std::abs (left[centre]), std::abs (right[centre - 1]),
                                std::abs (right[centre])});
        for (int p = 0; p < factor; ++p)
            peak = std::max ({peak, std::abs (yLeft[p]), std::abs (yRight[p])});
        return peak;
    }

private:
    int taps = tapsPerPhase;
    float coefficients[factor][maxTapsPerPhase]{};
    /** Four floats that the compiler keeps in one vector register where it has them. */
    using Phases = float __attribute__ ((vector_size (factor * sizeof (float))));
    Phases byTap[maxTapsPerPhase]{}; ///< the same, tap by tap
};

} // namespace mz48
