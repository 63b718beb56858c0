/*
 * Sizes both histories at twice the taps per phase, since push() writes each sample at index and
 * at index + taps; the filter is therefore replaced first.
 */
#include "engine/meters/TruePeakDetector.h"

#include <algorithm>

namespace mz48
{

void TruePeakDetector::prepare (double sampleRate)
{
    filter = TruePeakFilter (sampleRate);
    const auto length = static_cast<size_t> (2 * filter.getTapsPerPhase());
    historyLeft.assign (length, 0.0f);
    historyRight.assign (length, 0.0f);
    reset();
}

void TruePeakDetector::reset() noexcept
{
    std::fill (historyLeft.begin(), historyLeft.end(), 0.0f);
    std::fill (historyRight.begin(), historyRight.end(), 0.0f);
    index = 0;
}

} // namespace mz48
