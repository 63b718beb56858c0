#pragma once

#include "engine/meters/TruePeakFilter.h"

#include <vector>

namespace mz48
{

/** The true peak of a stereo signal sample by sample, as the true-peak meter finds it: each
    sample and the values the meter's 4x interpolator finds between it and the next. A value
    between two samples needs the samples after them, so what push() returns is about the
    sample getLag() samples before the newest. Allocation-free once prepared. */
class TruePeakDetector
{
public:
    struct Peaks
    {
        float sample;   ///< both channels' magnitude at the sample getLag() before the newest
        float truePeak; ///< the true peak from there to the sample after it
    };

    /** The meter's filter for the rate and an empty history. Allocates. */
    void prepare (double sampleRate);

    /** Forgets the history, as after silence. */
    void reset() noexcept;

    /** Samples between the newest and the one whose peaks push() returns. */
    int getLag() const noexcept { return filter.getTapsPerPhase() / 2; }

    /** Takes in the newest sample of both channels. */
    Peaks push (float left, float right) noexcept
    {
        const auto taps = static_cast<size_t> (filter.getTapsPerPhase());
        const auto at = static_cast<size_t> (index);
        // Each sample is written twice, so that the last taps of them always lie in a row.
        historyLeft[at] = historyLeft[at + taps] = left;
        historyRight[at] = historyRight[at + taps] = right;
        index = index + 1 == static_cast<int> (taps) ? 0 : index + 1;

        const float* const windowLeft = historyLeft.data() + index;
        const float* const windowRight = historyRight.data() + index;
        const auto centre = taps / 2 - 1;
        return {std::max (std::abs (windowLeft[centre]), std::abs (windowRight[centre])),
                filter.interpolatedPeak (windowLeft, windowRight)};
    }

private:
    TruePeakFilter filter;
    std::vector<float> historyLeft, historyRight; ///< 2 x taps each, every sample twice
    int index = 0;                                ///< where the next sample goes, 0..taps - 1
};

} // namespace mz48
