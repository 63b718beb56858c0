#include "engine/meters/LoudnessMeter.h"

#include "engine/meters/MeterTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using metertests::kWeightingDb;
using metertests::userRates;

namespace
{
/** 1 kHz fills every 0.4 s block with whole periods at every rate users run. */
constexpr double blockTone = 1000.0;

/** The amplitude of a sine on both channels at blockTone that the meter reads as `lufs`. */
float amplitudeFor (double lufs, double rate)
{
    return static_cast<float> (std::sqrt (metertests::meanSquareFor (lufs)) /
                               std::pow (10.0, kWeightingDb (blockTone, rate) / 20.0));
}

/** Whole 0.4 s blocks of a sine at blockTone on both channels, read as `lufs`. */
void feedBlocks (mz48::LoudnessMeter& meter, double rate, double lufs, int blocks)
{
    const int n = meter.getBlockLength();
    const auto block = testsignals::sine (n, blockTone, rate, amplitudeFor (lufs, rate));
    for (int b = 0; b < blocks; ++b)
        meter.process (block.data(), block.data(), n);
}

using LoudnessMeterAtRate = metertests::MeterAtRate<mz48::LoudnessMeter>;
} // namespace

TEST_P (LoudnessMeterAtRate, kWeightingIsTheShelfAt1681HzAndTheHighPassAt38Hz)
{
    // Either side of each corner, at it, and on the shelf's +4 dB plateau.
    for (const double frequency : {20.0, 30.0, 38.0, 48.0, 100.0, 1000.0, 1345.0, 1681.0, 2100.0, 3000.0, 10000.0})
    {
        SCOPED_TRACE (frequency);
        meter.prepare (rate);
        const double measured = metertests::filteredPowerDb (
            frequency, rate, 0.2, 0.15, [this] (const float* l, const float* r, int n) { meter.process (l, r, n); },
            [this] { return meter.getBlockSum(); });
        EXPECT_NEAR (measured, kWeightingDb (frequency, rate), 0.02);
    }
}

TEST_P (LoudnessMeterAtRate, blocksAreFourHundredMillisecondsWithoutOverlap)
{
    const int n = static_cast<int> (std::lround (0.4 * rate));
    ASSERT_EQ (meter.getBlockLength(), n);

    const auto tone = testsignals::sine (3 * n, blockTone, rate, amplitudeFor (-20.0, rate));
    meter.process (tone.data(), tone.data(), n - 1);
    EXPECT_EQ (meter.getGatedCount(), 0);
    EXPECT_EQ (meter.getBlockCount(), n - 1);
    meter.process (tone.data() + n - 1, tone.data() + n - 1, 1);
    EXPECT_EQ (meter.getGatedCount(), 1) << "the block ends on its last sample";
    EXPECT_EQ (meter.getBlockCount(), 0);

    // A block each 0.4 s, not each 0.1 s as with BS.1770's 75 % overlap.
    meter.process (tone.data() + n, tone.data() + n, 2 * n - 1);
    EXPECT_EQ (meter.getGatedCount(), 2);
    EXPECT_EQ (meter.getBlockCount(), n - 1);
}

TEST_P (LoudnessMeterAtRate, steadyToneReadsItsLoudnessAndPeakToLoudness)
{
    feedBlocks (meter, rate, -23.0, 5);
    EXPECT_NEAR (meter.getIntegratedLufs(), -23.0f, 0.02f);
    const float peakDb = 20.0f * std::log10 (amplitudeFor (-23.0, rate));
    EXPECT_NEAR (meter.getInputPeakDb(), peakDb, 0.01f);
    EXPECT_NEAR (meter.getPlrDb(), peakDb + 23.0f, 0.02f);
}

TEST_P (LoudnessMeterAtRate, blocksAtOrBelowMinus70LufsAreGatedOut)
{
    const struct
    {
        double lufs;
        int counted;
        float integrated;
    } cases[]{{-69.5, 4, -69.5f}, {-70.5, 0, -120.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lufs);
        meter.prepare (rate);
        feedBlocks (meter, rate, c.lufs, 4);
        EXPECT_EQ (meter.getGatedCount(), c.counted);
        EXPECT_NEAR (meter.getIntegratedLufs(), c.integrated, 0.02f);
    }

    // A gated-out passage after music leaves the loudness of the music alone.
    meter.prepare (rate);
    feedBlocks (meter, rate, -40.0, 3);
    feedBlocks (meter, rate, -75.0, 10);
    EXPECT_EQ (meter.getGatedCount(), 3);
    EXPECT_NEAR (meter.getIntegratedLufs(), -40.0f, 0.02f);
}

TEST_P (LoudnessMeterAtRate, blocksMoreThanTenLuUnderTheMeanAreGatedOut)
{
    // Twenty blocks at -20 LUFS put the mean of everything above -70 at about -20.2 LUFS when
    // one more block comes, so the relative gate lies near -30.2 LUFS: half a LU under it the
    // quiet block is left out and the loudness stays -20, half a LU over it the block counts.
    const auto withQuietBlock = [this] (double quietLufs)
    {
        meter.prepare (rate);
        feedBlocks (meter, rate, -20.0, 20);
        feedBlocks (meter, rate, quietLufs, 1);
        return meter.getIntegratedLufs();
    };
    const auto meanOf = [] (double quietLufs)
    {
        using metertests::meanSquareFor;
        return static_cast<float> (
            mz48::loudnessOf ((20.0 * meanSquareFor (-20.0) + meanSquareFor (quietLufs)) / 21.0));
    };

    const double gate = meanOf (-30.2) - 10.0;
    ASSERT_NEAR (gate, -30.2, 0.02);
    EXPECT_NEAR (withQuietBlock (gate - 0.5), -20.0f, 0.02f);
    EXPECT_NEAR (withQuietBlock (gate + 0.5), meanOf (gate + 0.5), 0.02f);
    EXPECT_LT (meanOf (gate + 0.5), -20.15f) << "the counted block lowers the loudness measurably";
}

INSTANTIATE_TEST_SUITE_P (Rates, LoudnessMeterAtRate, testing::ValuesIn (userRates));

TEST (LoudnessMeter, resetForgetsTheBlocksAndTheFigures)
{
    mz48::LoudnessMeter meter;
    meter.prepare (48000.0);
    feedBlocks (meter, 48000.0, -20.0, 3);
    const auto tone = testsignals::sine (100, blockTone, 48000.0, 0.5f);
    meter.process (tone.data(), tone.data(), 100);
    meter.reset();

    EXPECT_EQ (meter.getGatedCount(), 0);
    EXPECT_EQ (meter.getBlockCount(), 0);
    EXPECT_EQ (meter.getBlockSum(), 0.0);
    EXPECT_EQ (meter.getIntegratedLufs(), -120.0f);
    EXPECT_EQ (meter.getInputPeakDb(), -120.0f);
    EXPECT_EQ (meter.getPlrDb(), 0.0f);

    // The filters start again from rest: a new tone reads as it would on a fresh meter.
    feedBlocks (meter, 48000.0, -30.0, 2);
    mz48::LoudnessMeter fresh;
    fresh.prepare (48000.0);
    feedBlocks (fresh, 48000.0, -30.0, 2);
    EXPECT_EQ (meter.getIntegratedLufs(), fresh.getIntegratedLufs());
}
