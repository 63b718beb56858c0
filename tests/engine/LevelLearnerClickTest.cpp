/*
 * Checks the percentile pick and the rule that keeps a single click out of the learned level.
 * Audio goes in through EngineTestPeer in calls of 512 samples, and the result is read from the
 * engine's learner. One test learns the same music with and without a click and expects the same
 * state and nearly the same trim. Another plays noise and short hits and expects no block of the
 * ring to be flagged.
 */
#include "engine/EngineFixture.h"
#include "support/EngineTestPeer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using LevelLearning = enginetests::EngineFixture;
using mz48::learnListening;
using mz48::learnLocked;
using mz48::learnWaiting;

TEST (PercentileOf, selectsTheElementOfTheAscendingOrder)
{
    std::vector<float> values, scratch;
    scratch.reserve (664);
    // With no element to pick, the result is -120 instead of a read from an empty list.
    EXPECT_EQ (mz48::percentileOf (values, scratch, 0.9f), -120.0f);

    values = {5.0f};
    EXPECT_EQ (mz48::percentileOf (values, scratch, 0.9f), 5.0f);

    // 37 and 100 share no factor, so the loop yields each of 0 to 99 once. In ascending order
    // element k then has the value k, and the expected results are the indices themselves.
    values.clear();
    for (int i = 0; i < 100; ++i)
        values.push_back (static_cast<float> ((i * 37) % 100)); // 0..99 shuffled
    EXPECT_EQ (mz48::percentileOf (values, scratch, 0.9f), 89.0f) << "k = trunc(99 x 0.9) = 89";
    EXPECT_EQ (mz48::percentileOf (values, scratch, 1.0f), 99.0f);
    EXPECT_EQ (mz48::percentileOf (values, scratch, 0.0f), 0.0f);
    EXPECT_EQ (scratch.size(), values.size());
    EXPECT_EQ (values[1], 37.0f) << "the values themselves keep their order";
}

TEST_F (LevelLearning, aLoneClickDoesNotSetTheLevelOfTheSong)
{
    // One raw sample far above the mix, while the learner waits: in the 3 s window it can
    // outweigh the music for 30 blocks, but it is not the level of the song.
    struct Case
    {
        const char* name;
        double silenceSeconds; ///< before the music
        double clickSeconds;
        float click;
    };
    // 0.4995 s puts the click at the end of a 100 ms block, so that the K-weighting rings
    // most of it out into the next one.
    const Case cases[]{
        {"in the music, 10", 0.0, 0.5, 10.0f},
        {"in the music, 1000", 0.0, 0.5, 1000.0f},
        {"in the music, 1e6", 0.0, 0.5, 1.0e6f},
        {"in the music, 1e6 at a block's end", 0.0, 0.4995, 1.0e6f},
        {"in silence, 10", 3.0, 1.5, 10.0f},
        {"in silence, 1000", 3.0, 1.5, 1000.0f},
        {"in silence, 1e6 at a block's end", 3.0, 1.4995, 1.0e6f},
    };

    for (const double rate : {48000.0, 192000.0})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.name);
            // Each run builds a new engine, so two runs differ only in the sample at clickAt. A
            // click of 0 zeroes that sample, which hardly matters: in the music the sine is at or
            // next to a zero crossing there.
            const auto learn = [&] (float click)
            {
                auto engine = enginetests::makeLearningEngine (rate);
                const auto silence = static_cast<long> (c.silenceSeconds * rate);
                const auto clickAt = static_cast<long> (c.clickSeconds * rate);
                // Eight seconds of music are enough to start listening but fewer than the hundred
                // counted blocks that set the level, so the trim is read while it still follows
                // the running percentile.
                const auto total = silence + static_cast<long> (8.0 * rate);
                std::vector<float> left (512), right (512);
                bool listenedInSilence = false;
                for (long offset = 0; offset < total; offset += 512)
                {
                    for (long i = 0; i < 512; ++i)
                    {
                        const long t = offset + i;
                        const double phase =
                            2.0 * juce::MathConstants<double>::pi * 1000.0 * static_cast<double> (t - silence) / rate;
                        left[static_cast<size_t> (i)] =
                            t < silence ? 0.0f : static_cast<float> (0.1 * std::sin (phase));
                        // Copied before the click is written, so the click lands in the left
                        // channel alone.
                        right[static_cast<size_t> (i)] = left[static_cast<size_t> (i)];
                        if (t == clickAt)
                            left[static_cast<size_t> (i)] = click;
                    }
                    mz48::EngineTestPeer::measureLearnInput (*engine, left.data(), right.data(), 512);
                    // A call that reaches into the music is left out, so this looks at silence and
                    // the click alone.
                    if (offset + 512 < silence)
                        listenedInSilence = listenedInSilence || engine->getLearner().learnState != learnWaiting;
                }
                EXPECT_FALSE (listenedInSilence) << "a click in silence is not music";
                return std::make_pair (engine->getLearner().learnedTrimDb, engine->getLearner().learnState);
            };

            const auto clean = learn (0.0f);
            const auto clicked = learn (c.click);
            // Had the clean run never begun to listen, two untouched trims would agree below and
            // show nothing.
            ASSERT_EQ (clean.second, learnListening);
            EXPECT_EQ (clicked.second, clean.second);
            EXPECT_NEAR (clicked.first, clean.first, 0.1f);
        }
    }
}

TEST_F (LevelLearning, musicNeverCountsAsAClick)
{
    // Music spreads its energy over many samples, even a short hit in silence, so the click
    // rule leaves its short-term loudness exactly as it is.
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    // Sized for the highest rate plus one call, because the last call of 512 may begin before 5 s
    // and end after it.
    const auto noise = testsignals::noise (5 * 192000 + 512, 0.3f, 5);
    const std::pair<const char*, std::function<float (long, double)>> signals[]{
        {"noise", [&noise] (long t, double) { return noise[static_cast<size_t> (t)]; }},
        {"a kick every 0.5 s in silence",
         [twoPi] (long t, double rate)
         {
             const double s = std::fmod (static_cast<double> (t) / rate, 0.5);
             return static_cast<float> (0.9 * std::exp (-s / 0.05) * std::sin (twoPi * 60.0 * s));
         }},
        {"one cycle of 1 kHz every 0.7 s in silence",
         [twoPi] (long t, double rate)
         {
             // One millisecond is 48 samples at 48 kHz, the shortest hit here that must still pass
             // as music.
             const double s = std::fmod (static_cast<double> (t) / rate, 0.7);
             return s < 0.001 ? static_cast<float> (std::sin (twoPi * 1000.0 * s)) : 0.0f;
         }},
    };
    for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        for (const auto& [name, signal] : signals)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << name);
            const auto engine = enginetests::makeLearningEngine (rate);
            std::vector<float> block (512);
            int clicks = 0;
            for (long offset = 0; offset < static_cast<long> (5.0 * rate); offset += 512)
            {
                for (long i = 0; i < 512; ++i)
                    block[static_cast<size_t> (i)] = signal (offset + i, rate);
                mz48::EngineTestPeer::measureLearnInput (*engine, block.data(), block.data(), 512);
                // ringIndex is the slot written next, so adding 29 modulo 30 gives the newest
                // block: 0 leads to 29. A block spans at least 4410 samples, so a look after each
                // 512 misses none, and seeing one flag several times does not matter when the
                // expected count is 0.
                clicks +=
                    engine->getLearner().ringClick[static_cast<size_t> ((engine->getLearner().ringIndex + 29) % 30)]
                        ? 1
                        : 0;
            }
            EXPECT_EQ (clicks, 0);
            EXPECT_EQ (engine->getLearner().songLoudnessOfRing(), engine->getLearner().shortTermLufs);
        }
    }
}
