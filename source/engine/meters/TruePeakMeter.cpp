/*
 * Convolves one channel with the interpolator's phases in pieces of up to 64 samples. Each piece
 * is copied into window behind the last taps - 1 samples, so the interpolation runs on across
 * pieces and calls. That history lasts until reset, so each channel needs a meter of its own.
 */
#include "engine/meters/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace mz48
{

namespace
{
float largestMagnitude (const float* x, int n) noexcept
{
    float largest = 0.0f;
    for (int i = 0; i < n; ++i)
        largest = std::max (largest, std::abs (x[i]));
    return largest;
}
} // namespace

TruePeakMeter::TruePeakMeter() noexcept = default;

TruePeakMeter::TruePeakMeter (double sampleRate) noexcept : filter (sampleRate) {}

void TruePeakMeter::reset() noexcept
{
    std::fill (std::begin (window), std::end (window), 0.0f);
}

float TruePeakMeter::process (const float* samples, int n) noexcept
{
    const int taps = filter.getTapsPerPhase();
    const int history = taps - 1;
    float peak = 0.0f;
    for (int offset = 0; offset < n; offset += pieceLength)
    {
        const int count = std::min (pieceLength, n - offset);
        std::memcpy (window + history, samples + offset, sizeof (float) * static_cast<size_t> (count));
        peak = std::max (peak, largestMagnitude (window + history, count));

        // Output i of a phase reads window[i .. i + taps - 1]: the history, then the new samples.
        for (int p = 0; p < factor; ++p)
        {
            const float* const phase = filter.getPhase (p);
            float y[pieceLength]{};
            for (int k = 0; k < taps; ++k)
                for (int i = 0; i < count; ++i)
                    y[i] += phase[k] * window[i + k];
            peak = std::max (peak, largestMagnitude (y, count));
        }

        // The newest taps - 1 samples become the next piece's history. The ranges overlap when a
        // piece is shorter than the history, such as 5 samples against 11, hence memmove.
        std::memmove (window, window + count, sizeof (float) * static_cast<size_t> (history));
    }
    return peak;
}

} // namespace mz48
