#include "engine/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace mz48
{

namespace
{
/** ITU-R BS.1770-4 Annex 2, the 48 coefficients of the 4x interpolator as four phases of 12,
    oldest sample first. Phase p is every fourth coefficient from p; the filter is symmetric,
    so phases 2 and 3 are phases 1 and 0 reversed. */
constexpr float interpolator[TruePeakMeter::factor][TruePeakMeter::tapsPerPhase]{
    {-0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f, -0.1022949218750f, 0.9721679687500f,
     0.1373291015625f, -0.0594482421875f, 0.0332031250000f, -0.0196533203125f, 0.0109863281250f, 0.0017089843750f},
    {-0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f, -0.2003173828125f, 0.7797851562500f,
     0.4650878906250f, -0.1665039062500f, 0.0891113281250f, -0.0517578125000f, 0.0292968750000f, -0.0291748046875f},
    {-0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f, 0.4650878906250f,
     0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f, 0.0330810546875f, -0.0189208984375f},
    {0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f, 0.1373291015625f,
     0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f},
};

float largestMagnitude (const float* x, int n) noexcept
{
    float largest = 0.0f;
    for (int i = 0; i < n; ++i)
        largest = std::max (largest, std::abs (x[i]));
    return largest;
}
} // namespace

void TruePeakMeter::reset() noexcept
{
    std::fill (std::begin (window), std::end (window), 0.0f);
}

float TruePeakMeter::process (const float* samples, int n) noexcept
{
    float peak = 0.0f;
    for (int offset = 0; offset < n; offset += pieceLength)
    {
        const int count = std::min (pieceLength, n - offset);
        std::memcpy (window + historyLength, samples + offset, sizeof (float) * static_cast<size_t> (count));
        peak = std::max (peak, largestMagnitude (window + historyLength, count));

        // Output i of a phase reads window[i .. i + 11]: the history, then the new samples.
        for (const auto& phase : interpolator)
        {
            float y[pieceLength]{};
            for (int k = 0; k < tapsPerPhase; ++k)
                for (int i = 0; i < count; ++i)
                    y[i] += phase[k] * window[i + k];
            peak = std::max (peak, largestMagnitude (y, count));
        }

        std::memmove (window, window + count, sizeof (float) * historyLength);
    }
    return peak;
}

} // namespace mz48
