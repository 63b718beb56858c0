/*
 * Tests the learner on its own, without an engine. Some tests run sines through measureLearnInput
 * at each user rate and so cover the K-weighting, the block length and the timing. Others hand
 * finished mean squares to addLearnBlock, which skips the filter and drives the state logic block
 * by block. The short-term loudness comes from a ring of 30 blocks and counting starts with the
 * tenth, so the expected counts lie nine below the number of blocks fed.
 */
#include "engine/LevelLearner.h"

#include "engine/meters/MeterTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using metertests::meanSquareFor;
using metertests::userRates;

namespace
{
using mz48::learnListening;
using mz48::learnLocked;
using mz48::learnWaiting;

class LevelLearnerAtRate : public testing::TestWithParam<double>
{
protected:
    void SetUp() override { learner.prepare (rate); }

    const double rate = GetParam();
    mz48::LevelLearner learner;
};

// Each pass stands for one finished 100 ms block whose mean square reads as lufs, so ten blocks
// are a second whatever the rate.
void feed (mz48::LevelLearner& learner, double lufs, int blocks)
{
    for (int b = 0; b < blocks; ++b)
        learner.addLearnBlock (static_cast<float> (meanSquareFor (lufs)));
}
} // namespace

TEST_P (LevelLearnerAtRate, kWeightingIsTheShelfAt1681HzAndTheHighPassAt38Hz)
{
    // The same response as the loudness meter's, within one 100 ms block.
    for (const double frequency : {20.0, 30.0, 38.0, 48.0, 100.0, 1000.0, 1345.0, 1681.0, 2100.0, 3000.0, 10000.0})
    {
        SCOPED_TRACE (frequency);
        // A new learner for each frequency, so that neither filter ringing nor a half-filled block
        // from the last one enters the sum.
        learner = mz48::LevelLearner();
        learner.prepare (rate);
        // Together 0.08 and 0.015 make 95 ms. That stays short of the block's end, where blockSum
        // would be closed and start again.
        const double measured = metertests::filteredPowerDb (
            frequency, rate, 0.08, 0.015,
            [this] (const float* l, const float* r, int n) { learner.measureLearnInput (l, r, n); },
            [this] { return learner.blockSum; });
        EXPECT_NEAR (measured, metertests::kWeightingDb (frequency, rate), 0.02);
    }
}

TEST_P (LevelLearnerAtRate, blocksAreOneHundredMilliseconds)
{
    const int n = static_cast<int> (std::lround (0.1 * rate));
    ASSERT_EQ (learner.blockLength, n);
    const auto tone = testsignals::sine (n, 1000.0, rate, 0.1f);
    learner.measureLearnInput (tone.data(), tone.data(), n - 1);
    EXPECT_EQ (learner.ringFill, 0);
    learner.measureLearnInput (tone.data() + n - 1, tone.data() + n - 1, 1);
    EXPECT_EQ (learner.ringFill, 1) << "the block ends on its last sample";
    // The count of samples starts again at 0, so the next block is a full one too.
    EXPECT_EQ (learner.blockCount, 0);
}

TEST_P (LevelLearnerAtRate, steadyMusicListensAfterOneSecondLearnsAtElevenAndLocksAtSixtyOne)
{
    // A 1 kHz sine on both channels that reads -12 LUFS; 100 whole periods fill each block.
    const float amplitude = static_cast<float> (std::sqrt (meanSquareFor (-12.0)) /
                                                std::pow (10.0, metertests::kWeightingDb (1000.0, rate) / 20.0));
    // Whole periods let this one block be fed over and over without a jump in the wave at the
    // seams.
    const auto block = testsignals::sine (learner.blockLength, 1000.0, rate, amplitude);

    int listenedAt = 0, learnedAt = 0, lockedAt = 0, rampSteps = 0;
    for (int b = 1; b <= 620; ++b)
    {
        learner.measureLearnInput (block.data(), block.data(), learner.blockLength);
        if (listenedAt == 0 && learner.learnState == learnListening)
        {
            listenedAt = b;
            // The ramp is set up as listening starts. Nothing in this loop calls nextLearnedGain,
            // so the full number of steps is still there to read.
            rampSteps = learner.gainStepsLeft;
        }
        if (learnedAt == 0 && learner.learnedLufs != -18.0f)
            learnedAt = b;
        if (lockedAt == 0 && learner.learnState == learnLocked)
            lockedAt = b;
    }

    const double blockSeconds = learner.blockLength / rate;
    // In blocks the three times are 10, 109 and 609, which are the first, the hundredth and the
    // six-hundredth counted block.
    EXPECT_NEAR (listenedAt * blockSeconds, 1.0, 1e-3);
    EXPECT_NEAR (learnedAt * blockSeconds, 10.9, 1e-3);
    EXPECT_NEAR (lockedAt * blockSeconds, 60.9, 1e-3);
    EXPECT_EQ (rampSteps, static_cast<int> (2.0 * rate)) << "a 2 s ramp";
    EXPECT_NEAR (learner.learnedLufs, -12.0f, 0.02f);
    EXPECT_NEAR (learner.learnedTrimDb, -6.0f, 0.02f) << "the loud part is brought to -18 LUFS";
}

TEST_P (LevelLearnerAtRate, theGainRampsLinearlyOverTwoSeconds)
{
    learner.setLearnedLevel (-24.0f);
    // A song at -24 LUFS needs 6 dB to reach -18. That is a gain of 1.995, and halfway there from
    // 1 is 1.498.
    const float target = std::pow (10.0f, 6.0f / 20.0f);
    const int twoSeconds = static_cast<int> (2.0 * rate);
    int steps = 0;
    float atOneSecond = 0.0f;
    // The second condition ends the loop if the steps do not run down, and the count checked below
    // then fails instead of the test hanging.
    while (learner.gainStepsLeft > 0 && steps < 4 * twoSeconds)
    {
        const float gain = learner.nextLearnedGain();
        if (++steps == twoSeconds / 2)
            atOneSecond = gain;
    }
    EXPECT_EQ (steps, twoSeconds);
    // The end of the ramp must be the target to the bit, with no rounding left over from the
    // additions on the way.
    EXPECT_EQ (learner.learnedGain, target);
    // Linear up to what a million single-precision additions of the step round away.
    EXPECT_NEAR (atOneSecond, (1.0f + target) / 2.0f, 0.01f) << "halfway at 1 s";
}

// This covers each TEST_P of the class, including the one at the end of the file.
INSTANTIATE_TEST_SUITE_P (Rates, LevelLearnerAtRate, testing::ValuesIn (userRates));

TEST (LevelLearner, musicIsAnythingAboveMinus40Lufs)
{
    const struct
    {
        double lufs;
        int state;
    } cases[]{{-40.5, learnWaiting}, {-39.5, learnListening}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lufs);
        mz48::LevelLearner learner;
        learner.prepare (48000.0);
        feed (learner, c.lufs, 30);
        EXPECT_EQ (learner.learnState, c.state);
        EXPECT_EQ (learner.listenCount, c.state == learnListening ? 21 : 0);
    }
}

TEST (LevelLearner, theLevelIsTheNinetiethPercentileOfWhatWasHeard)
{
    // Blocks that swell and fade with some scatter: the short-term loudness of each differs,
    // and the 0.9 quantile of those values lies well apart from the 0.8 and 0.95 quantiles.
    mz48::LevelLearner learner;
    learner.prepare (48000.0);
    std::vector<float> heard;
    unsigned seed = 12345u;
    while (learner.listenCount < 100)
    {
        // A fixed seed gives the same scatter on each run. The upper 24 bits over 2^24 lie in 0 to
        // 1, so with the swell the blocks range from -32 to -6 LUFS, clear of the -40 gate.
        seed = seed * 1664525u + 1013904223u;
        const double swell = std::sin (metertests::twoPi * static_cast<double> (heard.size()) / 80.0);
        const double lufs = -22.0 + 10.0 * swell + 6.0 * static_cast<double> (seed >> 8) / 16777216.0;
        learner.addLearnBlock (static_cast<float> (meanSquareFor (lufs)));
        if (learner.learnState == learnListening)
            heard.push_back (learner.shortTermLufs);

        if (learner.listenCount == 50)
        {
            // Before block 100 the gain follows the running quantile; the level stays.
            auto sorted = heard;
            // For 50 values the index is trunc(49 x 0.9) = 44, as it is trunc(99 x 0.9) = 89 for
            // the hundred at the end.
            std::sort (sorted.begin(), sorted.end());
            EXPECT_FLOAT_EQ (learner.learnedTrimDb, -18.0f - sorted[44]);
            EXPECT_EQ (learner.learnedLufs, -18.0f);
        }
    }

    std::sort (heard.begin(), heard.end());
    ASSERT_EQ (heard.size(), 100u);
    EXPECT_EQ (learner.learnedLufs, heard[89]);
    EXPECT_GT (heard[89] - heard[79], 0.2f) << "the 0.8 quantile would read apart";
    EXPECT_GT (heard[94] - heard[89], 0.2f) << "so would the 0.95 quantile";
}

TEST (LevelLearner, aLouderSectionCountsFromOnePointFiveLuUpAfterThreeSeconds)
{
    const struct
    {
        double aboveLu;
        bool relearned;
    } cases[]{{1.3, false}, {1.7, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.aboveLu);
        mz48::LevelLearner learner;
        learner.prepare (48000.0);
        feed (learner, -12.0, 109); // the first nine blocks only fill the ring
        ASSERT_EQ (learner.listenCount, 100);
        ASSERT_NEAR (learner.learnedLufs, -12.0f, 1e-4f);

        int firstLouder = 0, raisedAt = 0;
        // The ring still holds blocks at -12, so the short-term loudness climbs slowly. At 1.7 LU
        // up it passes 1.5 LU with about 26 of the 30 blocks replaced, and 30 louder ones in a row
        // end near block 55, well within 80.
        for (int b = 1; b <= 80 && raisedAt == 0; ++b)
        {
            feed (learner, -12.0 + c.aboveLu, 1);
            if (firstLouder == 0 && learner.louderCount == 1)
                firstLouder = b;
            if (learner.learnedLufs != -12.0f)
                raisedAt = b;
        }
        EXPECT_EQ (raisedAt != 0, c.relearned);
        if (c.relearned)
        {
            EXPECT_EQ (raisedAt - firstLouder + 1, 30) << "30 blocks in a row, 3 s";
            EXPECT_GT (learner.learnedLufs, -12.0f + 1.5f);
            EXPECT_LT (learner.learnedLufs, -12.0f + 1.7f);
        }
    }
}

TEST (LevelLearner, lockedItCountsOnlyBlocksMoreThanFourLuLouder)
{
    const struct
    {
        double aboveLu;
        int count;
    } cases[]{{3.8, 0}, {4.2, 41}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.aboveLu);
        mz48::LevelLearner learner;
        learner.prepare (48000.0);
        learner.lockLearnedLevel (-6.0f, -12.0f);
        // The ring starts empty here, so no older blocks dilute the louder ones and the count is
        // 50 - 9 = 41.
        feed (learner, -12.0 + c.aboveLu, 50);
        EXPECT_EQ (learner.relearnCount, c.count);
        EXPECT_EQ (learner.learnState, learnLocked);
    }
}

TEST (LevelLearner, theTrimBringsTheSongToMinus18LufsWithinMinus24ToPlus12Db)
{
    const struct
    {
        // trimDb is -18 minus songLufs, held to the range: -31 asks for 13 and gets 12, while 7
        // asks for -25 and gets -24.
        float songLufs, trimDb;
    } cases[]{{-18.0f, 0.0f}, {-29.5f, 11.5f}, {-31.0f, 12.0f}, {5.5f, -23.5f}, {7.0f, -24.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.songLufs);
        mz48::LevelLearner learner;
        learner.prepare (48000.0);
        learner.setLearnedLevel (c.songLufs);
        EXPECT_FLOAT_EQ (learner.learnedTrimDb, c.trimDb);
        EXPECT_FLOAT_EQ (learner.gainTarget, std::pow (10.0f, c.trimDb / 20.0f));
    }
}

TEST_P (LevelLearnerAtRate, theMixCountsAsHeardAboveMinusSixtyLufs)
{
    // The short-term loudness is that of the last 30 blocks, so 30 blocks at a level set it.
    for (const auto& [lufs, heard] : {std::pair{-59.5, true}, {-60.5, false}, {-45.0, true}, {-75.0, false}})
    {
        SCOPED_TRACE (lufs);
        // One learner serves all four levels, so the whole ring must be replaced. A single block
        // left at -45 would read about -59.8 over 30 blocks and keep the -75 case heard.
        feed (learner, lufs, mz48::LevelLearner::ringLength);
        EXPECT_NEAR (learner.shortTermLufs, lufs, 0.01);
        EXPECT_EQ (learner.hearsSignal(), heard);
    }
}
