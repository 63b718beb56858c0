/*
 * Feeds the level learner block by block and checks its state, learned level and gain ramp after
 * each stage. Loudness enters either as sine audio through the K-weighting or as ready mean
 * squares, and lands in a 30-block ring whose mean drives the path from waiting through listening
 * to locked. Ring and ramp advance apart: feeding blocks does not run the ramp, and stepping the
 * gain adds no block, so a test can hold one still while it moves the other. Several tests replace
 * the engine inside a loop to start each case from nothing.
 */
#include "engine/EngineFixture.h"
#include "support/EngineTestPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using mz48::EngineTestPeer;
using mz48::learnListening;
using mz48::learnLocked;
using mz48::learnWaiting;

/** K-weighted mean square of both channels that the learner reads as `lufs`. */
float meanSquareFor (double lufs)
{
    // Solves lufs = 10 log10 (meanSquare) - 0.691 for the mean square: -12 LUFS gives 10^-1.1309,
    // about 0.074.
    return static_cast<float> (std::pow (10.0, (lufs + 0.691) / 10.0));
}

/** A learner at 48 kHz that starts from nothing, fed directly: whole 100 ms blocks of a sine
    or block loudness without audio, and its ramp run sample by sample. */
class LevelLearnerTest : public enginetests::EngineFixture
{
protected:
    // Goes through `engine` on each call because some tests replace the engine; a reference kept
    // across that would dangle.
    const mz48::LevelLearner& learner() const { return engine->getLearner(); }

    /** Feeds `count` whole learner blocks of a stereo 1 kHz sine of peak `amplitude`. */
    void feedSine (float amplitude, int count)
    {
        // 4800 samples at 48 kHz. Taking the length from the learner makes each pass complete
        // exactly one block.
        const int length = learner().blockLength;
        std::vector<float> block (static_cast<size_t> (length));
        for (int b = 0; b < count; ++b)
        {
            for (int i = 0; i < length; ++i)
                block[static_cast<size_t> (i)] =
                    amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 *
                                                              (sinePosition + i) / 48000.0));
            // Carries the phase on to the next block and the next call. At 1 kHz a block of 4800
            // samples holds 100 whole periods and would join up anyway; other lengths would click.
            sinePosition += length;
            EngineTestPeer::measureLearnInput (*engine, block.data(), block.data(), length);
        }
    }

    // Hands the mean square straight to the learner, so the loudness is exact from the first
    // block, with no filter to settle.
    void feedBlocks (double lufs, int count)
    {
        for (int b = 0; b < count; ++b)
            EngineTestPeer::addLearnBlock (*engine, meanSquareFor (lufs));
    }

    /** Brings a fresh learner into `state` with a steady -12 LUFS mix. */
    void bringInto (int state)
    {
        // The first nine blocks only fill the ring: 20 blocks leave a listenCount of 11, and 609
        // bring it to the 600 that locks. Waiting is the fresh state and needs no block.
        if (state == learnListening)
            feedBlocks (-12.0, 20);
        else if (state == learnLocked)
            feedBlocks (-12.0, 609);
        ASSERT_EQ (learner().learnState, state);
    }

    // Sets the level and starts its ramp without feeding a block, for tests of the trim and the
    // ramp alone.
    void setLearnedLevel (float songLufs) { EngineTestPeer::setLearnedLevel (*engine, songLufs); }
    // Advances the ramp by one sample and returns the gain it has then reached.
    float nextLearnedGain() { return EngineTestPeer::nextLearnedGain (*engine); }

    void runRamp (int samples)
    {
        for (int i = 0; i < samples; ++i)
            nextLearnedGain();
    }

    std::unique_ptr<mz48::Engine> engine = enginetests::makeLearningEngine (48000.0);
    long sinePosition = 0;
};
} // namespace

TEST_F (LevelLearnerTest, steadyMixWaitsListensLearnsAndLocks)
{
    // The learner's K-weighting lifts 1 kHz by 0.44 dB (BS.1770's by 0.70), so a stereo 1 kHz
    // sine reads 0.25 dB under its peak level; this one reads -12 LUFS.
    const float amplitude = std::pow (10.0f, (-12.0f + 0.2516f) / 20.0f);

    // Nine blocks are one short of what listening needs. The loudness already reads -12 because
    // the mean is taken over the blocks received; dividing by all 30 places would read about 5 dB
    // lower.
    feedSine (amplitude, 9);
    EXPECT_EQ (learner().learnState, learnWaiting);
    EXPECT_EQ (learner().listenCount, 0);
    EXPECT_NEAR (learner().shortTermLufs, -12.0f, 0.02f);
    EXPECT_EQ (learner().gainStepsLeft, 0);

    feedSine (amplitude, 1);
    EXPECT_EQ (learner().learnState, learnListening);
    EXPECT_EQ (learner().listenCount, 1);
    EXPECT_EQ (learner().gainStepsLeft, 96000) << "a 2 s ramp starts at once";
    EXPECT_FLOAT_EQ (learner().learnedLufs, -18.0f) << "the level is fixed only at block 100";

    feedSine (amplitude, 98);
    EXPECT_EQ (learner().listenCount, 99);
    EXPECT_FLOAT_EQ (learner().learnedLufs, -18.0f);

    // The 100th counted block fixes the level. The trim is what brings it to -18 LUFS: -18 - (-12)
    // = -6 dB, a gain of 10^-0.3 or about 0.501.
    feedSine (amplitude, 1);
    EXPECT_EQ (learner().listenCount, 100);
    EXPECT_NEAR (learner().learnedLufs, -12.0f, 0.02f);
    EXPECT_NEAR (learner().learnedTrimDb, -6.0f, 0.02f);
    EXPECT_FLOAT_EQ (learner().learnedTrimDb, -18.0f - learner().learnedLufs);
    EXPECT_FLOAT_EQ (learner().gainTarget, std::pow (10.0f, learner().learnedTrimDb * 0.05f));

    // Having a level does not end listening: the count runs on to 600, and the state changes on
    // that very block.
    feedSine (amplitude, 499);
    EXPECT_EQ (learner().learnState, learnListening);
    EXPECT_EQ (learner().listenCount, 599);
    feedSine (amplitude, 1);
    EXPECT_EQ (learner().learnState, learnLocked) << "609 blocks, about 61 s";
    EXPECT_EQ (learner().listenCount, 600);
    EXPECT_EQ (learner().history.size(), 600u);
    EXPECT_GE (learner().history.capacity(), 664u);

    feedSine (amplitude, 50);
    EXPECT_EQ (learner().listenCount, 600) << "locked blocks are not counted";
    EXPECT_EQ (learner().relearnCount, 0);
}

TEST_F (LevelLearnerTest, silenceAndQuietMixesNeverLeaveWaiting)
{
    const struct
    {
        const char* name;
        float meanSquare;
        // Zero input is floored at a mean square of 1e-12, hence -120.691 instead of minus
        // infinity.
        float shortTerm;
    } cases[]{{"digital silence", 0.0f, -120.691f},
              {"-45 LUFS", meanSquareFor (-45.0), -45.0f},
              {"-40.5 LUFS", meanSquareFor (-40.5), -40.5f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine = enginetests::makeLearningEngine (48000.0);
        // 700 blocks are more than the 609 that lock a steady mix, so the loudness alone must be
        // what holds the learner back. The -40.5 case lies just below the -40 LUFS that counts as
        // music.
        for (int b = 0; b < 700; ++b)
            EngineTestPeer::addLearnBlock (*engine, c.meanSquare);
        EXPECT_EQ (learner().learnState, learnWaiting);
        EXPECT_EQ (learner().listenCount, 0);
        EXPECT_TRUE (learner().history.empty());
        EXPECT_EQ (learner().gainStepsLeft, 0);
        EXPECT_FLOAT_EQ (learner().learnedGain, 1.0f);
        EXPECT_NEAR (learner().shortTermLufs, c.shortTerm, 0.01f) << "the short-term loudness still follows";
    }
}

TEST_F (LevelLearnerTest, silentInputThroughTheKWeightingStaysWaiting)
{
    feedSine (0.0f, 100);
    EXPECT_EQ (learner().learnState, learnWaiting);
    EXPECT_FLOAT_EQ (learner().shortTermLufs, static_cast<float> (10.0 * std::log10 (1e-12) - 0.691));
}

TEST_F (LevelLearnerTest, shortTermLoudnessIsTheMeanOfTheLastThirtyBlocks)
{
    // The mean is taken over energy, not over decibels: 15 blocks at -20 and 15 near zero leave
    // half the mean square, 10 log10 (0.5) = -3.01 dB.
    feedBlocks (-20.0, 30);
    EXPECT_NEAR (learner().shortTermLufs, -20.0f, 1e-3f);
    feedBlocks (-120.0, 15); // half the ring silent: 3 dB down
    EXPECT_NEAR (learner().shortTermLufs, -20.0f - 3.0103f, 1e-3f);
    feedBlocks (-120.0, 15);
    EXPECT_LT (learner().shortTermLufs, -100.0f);
    EXPECT_EQ (learner().ringFill, 30);
    // 30 + 15 + 15 = 60 blocks are two full turns of the ring, so the write position is back at
    // the start.
    EXPECT_EQ (learner().ringIndex, 0);
}

TEST_F (LevelLearnerTest, gainRampsLinearlyOverTwoSecondsAndEndsExactly)
{
    // The trim of -6 dB sets the target to about 0.501, so each of the 96000 steps lowers the gain
    // by about 5.2e-6.
    setLearnedLevel (-12.0f);
    const float target = std::pow (10.0f, -0.3f);
    EXPECT_FLOAT_EQ (learner().gainTarget, target);
    EXPECT_EQ (learner().gainStepsLeft, 96000);

    runRamp (48000);
    // Linear up to what 48000 single-precision additions of the step round away.
    EXPECT_NEAR (learner().learnedGain, (1.0f + target) / 2.0f, 2e-3f);
    // 95999 steps are done and one is left. That one has to assign the target, since adding the
    // rounded step once more could miss the exact equality checked below.
    runRamp (47999);
    EXPECT_NE (learner().learnedGain, target);
    EXPECT_EQ (nextLearnedGain(), target) << "the last step lands on the target exactly";
    EXPECT_EQ (nextLearnedGain(), target);
    EXPECT_EQ (learner().gainStepsLeft, 0);

    // A new level in mid-ramp starts a fresh 2 s ramp from where the gain stands.
    setLearnedLevel (-30.0f);
    // The target is now +12 dB, a gain of 3.98, and 1000 steps lift the gain from 0.501 to about
    // 0.537. The next level, -18, needs a gain of 1, so the new step is measured from 0.537.
    runRamp (1000);
    const float standing = learner().learnedGain;
    setLearnedLevel (-18.0f);
    EXPECT_EQ (learner().gainStepsLeft, 96000);
    EXPECT_FLOAT_EQ (learner().gainStep, (1.0f - standing) / 96000.0f);
}

TEST_F (LevelLearnerTest, extremeLevelsAreClampedInTheTrim)
{
    // Unclamped, -50 LUFS would ask for +32 dB and +10 LUFS for -28 dB; the trim stays within -24
    // to +12 dB. A trim passed in directly is held to the same range.
    setLearnedLevel (-50.0f);
    EXPECT_FLOAT_EQ (learner().learnedTrimDb, 12.0f);
    setLearnedLevel (10.0f);
    EXPECT_FLOAT_EQ (learner().learnedTrimDb, -24.0f);
    engine->lockLearnedLevel (30.0f, -60.0f);
    EXPECT_FLOAT_EQ (learner().learnedTrimDb, 12.0f);
}

TEST_F (LevelLearnerTest, aLouderSectionRaisesTheLearnedLevelToItsMean)
{
    // Nine blocks to start listening and 100 counted ones, just enough to fix the level at -12.
    feedBlocks (-12.0, 109);
    ASSERT_EQ (learner().listenCount, 100);
    ASSERT_NEAR (learner().learnedLufs, -12.0f, 1e-4f);

    // A louder run shorter than 3 s is forgotten once the music falls back.
    feedBlocks (-9.0, 18);
    int longestRun = 0;
    for (int b = 0; b < 40; ++b)
    {
        feedBlocks (-12.0, 1);
        longestRun = std::max (longestRun, learner().louderCount);
    }
    EXPECT_GT (longestRun, 0);
    EXPECT_LT (longestRun, 30);
    EXPECT_EQ (learner().louderCount, 0);
    EXPECT_EQ (learner().louderSum, 0.0f);
    EXPECT_NEAR (learner().learnedLufs, -12.0f, 1e-4f);

    // 30 blocks in a row more than 1.5 LU above set the level to their mean and ramp there.
    float sum = 0.0f;
    // Adds up the short-term loudness of the blocks that lengthen the run. The 30th resets
    // louderCount to 0 while it moves the level, so the second half of the condition catches it.
    // The bound of 100 only ends the loop should the level never move.
    for (int b = 0; b < 100 && learner().learnedLufs < -11.0f; ++b)
    {
        const int run = learner().louderCount;
        feedBlocks (-8.0, 1);
        if (learner().louderCount > run || (learner().louderCount == 0 && learner().learnedLufs > -11.0f))
            sum += learner().shortTermLufs;
    }
    EXPECT_FLOAT_EQ (learner().learnedLufs, sum / 30.0f);
    EXPECT_GT (learner().learnedLufs, -10.5f);
    EXPECT_LE (learner().learnedLufs, -8.0f + 1e-3f);
    EXPECT_EQ (learner().louderCount, 0);
    EXPECT_EQ (learner().louderSum, 0.0f);
    EXPECT_FLOAT_EQ (learner().learnedTrimDb, -18.0f - learner().learnedLufs);
    EXPECT_EQ (learner().gainStepsLeft, 96000);
    EXPECT_EQ (learner().learnState, learnListening);
}

TEST_F (LevelLearnerTest, twentyLouderSecondsAfterLockingSuggestRelearning)
{
    engine->lockLearnedLevel (0.0f, -12.0f);

    // 4.1 LU louder than learned; the first nine blocks fill the ring and count for nothing.
    feedBlocks (-7.9, 208);
    EXPECT_EQ (learner().relearnCount, 199);
    feedBlocks (-7.9, 1);
    EXPECT_EQ (learner().relearnCount, 200) << "relearnSuggested from here";

    // One block of silence brings the 3 s mean to -8.05, not louder but still music.
    feedBlocks (-200.0, 1);
    // The loudness has to be above -40 here, or the block would be passed over and the count left
    // standing instead of cleared.
    EXPECT_GT (learner().shortTermLufs, -40.0f);
    EXPECT_EQ (learner().relearnCount, 0);
    EXPECT_EQ (learner().learnState, learnLocked);
}

TEST_F (LevelLearnerTest, quietBlocksLeaveTheRelearnCountAlone)
{
    engine->lockLearnedLevel (0.0f, -50.0f);
    // 11 LU above the learned -50, so 40 blocks less the nine that fill the ring count 31.
    feedBlocks (-39.0, 40);
    ASSERT_EQ (learner().relearnCount, 31);

    int count = learner().relearnCount;
    // `count` is read before each block, so after the loop it holds the value from before the
    // block that crossed -40. Six silent blocks leave the mean at -39.97 and still count; the
    // seventh takes it to -40.15.
    while (learner().shortTermLufs > -40.0f)
    {
        count = learner().relearnCount;
        feedBlocks (-200.0, 1);
    }
    EXPECT_EQ (learner().relearnCount, count) << "the block that fell to -40 LUFS changed nothing";
    feedBlocks (-200.0, 50);
    EXPECT_EQ (learner().relearnCount, count);
    EXPECT_GT (count, 31);
}

TEST_F (LevelLearnerTest, lockNowActsOnlyWhileListening)
{
    for (const int state : {learnWaiting, learnListening, learnLocked})
    {
        SCOPED_TRACE (state);
        engine = enginetests::makeLearningEngine (48000.0);
        bringInto (state);
        // A copy, not a reference, so it keeps the values from before the call.
        const mz48::LevelLearner before = learner();

        engine->lockLearningNow();
        if (state == learnListening)
        {
            EXPECT_EQ (learner().learnState, learnLocked);
            // Only 11 blocks were counted, so the level still stood at its initial -18; locking
            // takes it from the blocks heard so far.
            EXPECT_NEAR (learner().learnedLufs, -12.0f, 1e-4f);
            EXPECT_NEAR (learner().learnedTrimDb, -6.0f, 1e-4f);
            EXPECT_EQ (learner().gainStepsLeft, 96000) << "locking now ramps like learning does";
            EXPECT_EQ (learner().listenCount, before.listenCount);
        }
        else
        {
            EXPECT_EQ (learner().learnState, before.learnState);
            EXPECT_EQ (learner().learnedLufs, before.learnedLufs);
            EXPECT_EQ (learner().learnedTrimDb, before.learnedTrimDb);
            EXPECT_EQ (learner().gainStepsLeft, before.gainStepsLeft);
            EXPECT_EQ (learner().gainTarget, before.gainTarget);
        }
    }
}

TEST_F (LevelLearnerTest, restartListensAgainAndKeepsTheLearnedGain)
{
    for (const int state : {learnWaiting, learnListening, learnLocked})
    {
        SCOPED_TRACE (state);
        engine = enginetests::makeLearningEngine (48000.0);
        bringInto (state);
        // Longer than the 96000 samples of a ramp, so the gain stands at its target before the
        // restart.
        runRamp (100000);
        const mz48::LevelLearner before = learner();

        engine->restartLearning();
        EXPECT_EQ (learner().learnState, learnWaiting);
        EXPECT_TRUE (learner().history.empty());
        EXPECT_EQ (learner().listenCount, 0);
        EXPECT_EQ (learner().louderCount, 0);
        EXPECT_EQ (learner().relearnCount, 0);
        EXPECT_EQ (learner().louderSum, 0.0f);
        EXPECT_EQ (learner().learnedLufs, before.learnedLufs);
        EXPECT_EQ (learner().learnedTrimDb, before.learnedTrimDb);
        EXPECT_EQ (learner().learnedGain, before.learnedGain);
        EXPECT_EQ (learner().shortTermLufs, before.shortTermLufs);
        EXPECT_EQ (learner().ringFill, before.ringFill);

        // With the ring still full of music the next block listens again.
        feedBlocks (-12.0, 1);
        // The wait depends on how full the ring is, not on blocks since the restart: it holds 20
        // or 30 blocks in the later states but is empty in the first, where one block is too few.
        EXPECT_EQ (learner().learnState, state == learnWaiting ? learnWaiting : learnListening);
    }
}

TEST_F (LevelLearnerTest, restoredLevelLocksAtOnceWithoutARamp)
{
    for (const int state : {learnWaiting, learnListening, learnLocked})
    {
        SCOPED_TRACE (state);
        engine = enginetests::makeLearningEngine (48000.0);
        bringInto (state);

        // Trim first, then level. The gain is set outright to 10^(3.5 / 20), about 1.496, with no
        // steps left to run.
        engine->lockLearnedLevel (3.5f, -21.5f);
        EXPECT_EQ (learner().learnState, learnLocked);
        EXPECT_FLOAT_EQ (learner().learnedLufs, -21.5f);
        EXPECT_FLOAT_EQ (learner().learnedTrimDb, 3.5f);
        EXPECT_EQ (learner().learnedGain, std::pow (10.0f, 3.5f * 0.05f));
        EXPECT_EQ (learner().gainTarget, learner().learnedGain);
        EXPECT_EQ (learner().gainStepsLeft, 0);
        EXPECT_EQ (learner().gainStep, 0.0f);
        // The count reads as if all 600 blocks had been heard, although the history is empty.
        EXPECT_EQ (learner().listenCount, 600);
        EXPECT_EQ (learner().relearnCount, 0);
        EXPECT_TRUE (learner().history.empty());
        EXPECT_EQ (nextLearnedGain(), learner().gainTarget);
    }
}

TEST_F (LevelLearnerTest, prepareKeepsWhatWasLearnedAndFinishesTheRamp)
{
    feedBlocks (-12.0, 50);
    // Feeding blocks has not moved the ramp, so prepare meets it unfinished and must take the gain
    // to its target at once.
    ASSERT_GT (learner().gainStepsLeft, 0);
    const mz48::LevelLearner before = learner();

    engine->prepare (44100.0, 256);
    EXPECT_EQ (learner().blockLength, 4410);
    EXPECT_EQ (learner().learnState, learnListening);
    EXPECT_EQ (learner().listenCount, before.listenCount);
    EXPECT_EQ (learner().history, before.history);
    EXPECT_EQ (learner().gainStepsLeft, 0);
    EXPECT_EQ (learner().learnedGain, before.gainTarget);
    EXPECT_EQ (learner().blockCount, 0);
}

TEST_F (LevelLearnerTest, chainRunsAtTheLearnedLevelButTheOutputStaysAtTheInputLevel)
{
    // The +12 dB trim multiplies the level inside the chain by 3.98 and must be divided out again
    // at the end.
    engine->finish = 0.0f;
    engine->lockLearnedLevel (12.0f, -30.0f);

    const int n = 4096;
    std::vector<float> left (n), right (n);
    for (int i = 0; i < n; ++i)
        left[static_cast<size_t> (i)] = right[static_cast<size_t> (i)] =
            0.03f * static_cast<float> (std::sin (0.05 * i));
    // process writes its output over its input, so the original is kept for the comparison.
    const auto input = left;
    engine->process (left.data(), right.data(), n);

    const int k = engine->getGuard().getLookahead();
    // The output lags by the guard's lookahead: sample i corresponds to input i - k, and the first
    // k samples have no counterpart.
    for (int i = k; i < n; ++i)
        ASSERT_NEAR (left[static_cast<size_t> (i)], input[static_cast<size_t> (i - k)], 1e-6f) << i;
}
