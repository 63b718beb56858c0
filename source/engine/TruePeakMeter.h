#pragma once

namespace mz48
{

/** The true peak of one channel as ITU-R BS.1770-4 Annex 2 measures it: the signal
    oversampled 4x through the Annex's 48-tap interpolating filter (12 taps per phase) and the
    largest absolute value of the result, linear. The samples themselves count too, as they do
    in libebur128: the filter's first phase is not quite the identity (its centre tap is 0.972),
    and no true peak is lower than a sample.

    The filter works on the samples as they are, at any rate: at 44.1 or 48 kHz it looks at
    176.4 or 192 kHz, at 96 kHz at 384 kHz. Each value interpolated around a sample needs the
    six samples after it, so a peak is counted six samples late; after a reset the first
    samples are interpolated against zeros. Allocation-free and lock-free. */
class TruePeakMeter
{
public:
    static constexpr int factor = 4;
    static constexpr int tapsPerPhase = 12;

    /** Forgets the history, as after silence. */
    void reset() noexcept;

    /** Feeds n samples (none when n <= 0) and returns the largest absolute value of the
        oversampled signal they complete, linear, 0 for silence or no samples. */
    float process (const float* samples, int n) noexcept;

private:
    static constexpr int historyLength = tapsPerPhase - 1;
    static constexpr int pieceLength = 64;

    /** The last historyLength samples, oldest first, then room for the piece being measured:
        every interpolated value reads twelve contiguous samples of it. */
    float window[historyLength + pieceLength]{};
};

} // namespace mz48
