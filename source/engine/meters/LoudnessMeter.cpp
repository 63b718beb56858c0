/*
 * Integrates loudness block by block without storing the blocks. Process sums weighted squares
 * across calls, so a 0.4 s block may span several buffers, and hands each full block's mean square
 * to addLoudnessBlock. That sorts it into the histogram and applies the relative gate again to the
 * blocks gathered so far, since a new block moves the gate. The work per block is bounded by the
 * bin count, however long the signal.
 */
#include "engine/meters/LoudnessMeter.h"

#include <algorithm>
#include <iterator>

namespace mz48
{

void LoudnessMeter::prepare (double sampleRate)
{
    kWeighting.prepare (sampleRate);
    blockLength = std::max (1, static_cast<int> (std::round (0.4 * sampleRate)));
    reset();
}

void LoudnessMeter::reset() noexcept
{
    kWeighting.clearStates();
    blockSum = 0.0;
    blockCount = 0;
    std::fill (std::begin (histogramSum), std::end (histogramSum), 0.0);
    std::fill (std::begin (histogramCount), std::end (histogramCount), 0);
    gatedSum = 0.0;
    gatedCount = 0;
    plrDb = 0.0f;
    inputPeakDb = floorDb;
    integratedLufs = floorDb;
}

void LoudnessMeter::process (const float* left, const float* right, int n) noexcept
{
    // The peak is kept linear and turned into dB only where a figure needs it; the
    // logarithm is monotonic, so the running maximum comes out the same.
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        peak = std::max ({peak, std::abs (left[i]), std::abs (right[i])});

        float yLeft, yRight;
        kWeighting.process (left[i], right[i], yLeft, yRight);
        blockSum += static_cast<double> (yLeft) * yLeft + static_cast<double> (yRight) * yRight;
        if (++blockCount >= blockLength)
        {
            const double meanSquare = blockSum / blockCount;
            blockSum = 0.0;
            blockCount = 0;
            // The peak so far goes in first, because addLoudnessBlock subtracts the loudness from
            // it.
            inputPeakDb = std::max (inputPeakDb, peakDb (peak));
            addLoudnessBlock (meanSquare);
        }
    }
    inputPeakDb = std::max (inputPeakDb, peakDb (peak));
}

void LoudnessMeter::addLoudnessBlock (double meanSquare) noexcept
{
    const double blockLufs = loudnessOf (meanSquare);
    if (blockLufs > -70.0)
    {
        // A block at -23.04 LUFS gives 469.6 and lands in bin 469; from 9.9 LUFS up, blocks share
        // the last bin, 799.
        const int bin = static_cast<int> (std::min ((blockLufs + 70.0) * 10.0, histogramBins - 1.0));
        histogramSum[bin] += meanSquare;
        histogramCount[bin] += 1;
        gatedSum += meanSquare;
        gatedCount += 1;

        // Relative gate: only the bins from 10 LU under the absolutely gated mean count.
        const double ungated = loudnessOf (gatedSum / gatedCount);
        // With an ungated mean of -20.05 LUFS the position is 399.5, so bins from 400 (-30 LUFS)
        // count and the bin the gate cuts through is left out.
        const double gatePosition = std::ceil ((ungated - 10.0 + 70.0) * 10.0);
        const int gate = gatePosition < histogramBins ? static_cast<int> (gatePosition) : histogramBins;
        if (gate < histogramBins)
        {
            double sum = 0.0;
            int count = 0;
            for (int b = std::max (gate, 0); b < histogramBins; ++b)
            {
                sum += histogramSum[b];
                count += histogramCount[b];
            }
            if (count > 0)
                integratedLufs = static_cast<float> (loudnessOf (sum / count));
        }
    }

    if (integratedLufs > -70.0f)
        plrDb = inputPeakDb - integratedLufs;
}

} // namespace mz48
