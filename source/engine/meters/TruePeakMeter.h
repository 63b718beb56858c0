#pragma once

#include "engine/meters/TruePeakFilter.h"

namespace mz48
{

/** The true peak of one channel as ITU-R BS.1770-4 Annex 2 measures it: the signal
    oversampled 4x through an interpolating filter and the largest absolute value of the
    result, linear. The samples themselves count too, as they do in libebur128: the filter's
    first phase is not quite the identity (the Annex's centre tap is 0.972), and no true peak
    is lower than a sample.

    The filter is TruePeakFilter's for the rate.

    Each value interpolated around a sample needs the samples after it, so a peak is counted
    half the filter's span late; after a reset the first samples are interpolated against
    zeros. Allocation-free and lock-free; construct it for a rate off the audio thread. */
class TruePeakMeter
{
public:
    static constexpr int factor = TruePeakFilter::factor;
    static constexpr int tapsPerPhase = TruePeakFilter::tapsPerPhase;
    static constexpr int maxTapsPerPhase = TruePeakFilter::maxTapsPerPhase;

    /** The Annex's filter, for 48 kHz and below. */
    TruePeakMeter() noexcept;

    /** The filter for a rate in Hz (see above); computes its coefficients, so not on the audio thread. */
    explicit TruePeakMeter (double sampleRate) noexcept;

    /** Forgets the history, as after silence. */
    void reset() noexcept;

    /** Feeds n samples (none when n <= 0) and returns the largest absolute value of the
        oversampled signal they complete, linear, 0 for silence or no samples. */
    float process (const float* samples, int n) noexcept;

    /** Taps per phase of the filter in use. */
    int getTapsPerPhase() const noexcept { return filter.getTapsPerPhase(); }

private:
    static constexpr int pieceLength = 64;

    TruePeakFilter filter;

    /** The last taps - 1 samples, oldest first, then room for the piece being measured: every
        interpolated value reads taps contiguous samples of it. */
    float window[maxTapsPerPhase - 1 + pieceLength]{};
};

} // namespace mz48
