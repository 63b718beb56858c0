#pragma once

#include "engine/Biquad.h"
#include "engine/meters/KWeighting.h"

#include <cmath>

namespace mz48
{

/** BS.1770 loudness of a K-weighted mean square. */
inline double loudnessOf (double meanSquare) noexcept
{
    return 10.0 * std::log10 (meanSquare + 1e-12) - 0.691;
}

/** The trimmed input's integrated loudness (BS.1770 blocks of 0.4 s without overlap, the
    absolute and relative gates over an 800-bin histogram), its sample peak and the
    peak-to-loudness ratio. */
class LoudnessMeter
{
public:
    /** Designs the K-weighting and sets the block length for the rate; then the start state. */
    void prepare (double sampleRate);

    /** Forgets everything measured. */
    void reset() noexcept;

    /** Measures n samples of both channels. */
    void process (const float* left, const float* right, int n) noexcept;

    float getIntegratedLufs() const noexcept { return integratedLufs; }
    /** dBFS of the trimmed input. */
    float getInputPeakDb() const noexcept { return inputPeakDb; }
    float getPlrDb() const noexcept { return plrDb; }
    int getBlockLength() const noexcept { return blockLength; }
    int getBlockCount() const noexcept { return blockCount; }
    double getBlockSum() const noexcept { return blockSum; }
    int getGatedCount() const noexcept { return gatedCount; }
    int getHistogramCount (int bin) const noexcept { return histogramCount[bin]; }

    static constexpr int histogramBins = 800; ///< 0.1 LU each, bin 0 starting at -70 LUFS

private:
    friend struct EngineTestPeer;

    void addLoudnessBlock (double meanSquare) noexcept;

    KWeighting kWeighting;
    double blockSum = 0.0;                ///< squared K-weighted samples of both channels in the current 400 ms block
    int blockCount = 0;                   ///< samples in the current block
    int blockLength = 19200;              ///< samples per block
    double histogramSum[histogramBins]{}; ///< summed block mean squares per bin
    int histogramCount[histogramBins]{};  ///< blocks per bin
    double gatedSum = 0.0;                ///< mean squares of all blocks above -70 LUFS
    int gatedCount = 0;                   ///< number of such blocks
    float plrDb = 0.0f;
    float inputPeakDb = floorDb; ///< dBFS of the trimmed input
    float integratedLufs = floorDb;
};

} // namespace mz48
