#pragma once

namespace mz48
{

/** The true peak of one channel as ITU-R BS.1770-4 Annex 2 measures it: the signal
    oversampled 4x through an interpolating filter and the largest absolute value of the
    result, linear. The samples themselves count too, as they do in libebur128: the filter's
    first phase is not quite the identity (the Annex's centre tap is 0.972), and no true peak
    is lower than a sample.

    Up to 48 kHz the filter is the Annex's own: 48 taps, 12 per phase. The Annex designs it for
    48 kHz, where it spans 250 us and its transition lies between about 20 and 24 kHz. Run as it
    is at 96 kHz it would span half that time and leave the band from about 40 kHz partly
    unmeasured, where a soft clip puts much of its overshoot; so above 48 kHz the filter keeps
    the Annex's span in time instead: 12 taps per phase for every 48 kHz begun (24 at 88.2 and
    96 kHz, 48 at 176.4 and 192 kHz, and no more above), a Kaiser-windowed sinc cut at the
    input's Nyquist frequency.

    Each value interpolated around a sample needs the samples after it, so a peak is counted
    half the filter's span late; after a reset the first samples are interpolated against
    zeros. Allocation-free and lock-free; construct it for a rate off the audio thread. */
class TruePeakMeter
{
public:
    static constexpr int factor = 4;
    /** Taps per phase of the Annex's filter, used up to 48 kHz. */
    static constexpr int tapsPerPhase = 12;
    static constexpr int maxTapsPerPhase = 4 * tapsPerPhase;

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
    int getTapsPerPhase() const noexcept { return taps; }

private:
    static constexpr int pieceLength = 64;

    int taps = tapsPerPhase;

    /** Phase p's coefficients, oldest sample first. */
    float interpolator[factor][maxTapsPerPhase]{};

    /** The last taps - 1 samples, oldest first, then room for the piece being measured: every
        interpolated value reads taps contiguous samples of it. */
    float window[maxTapsPerPhase - 1 + pieceLength]{};
};

} // namespace mz48
