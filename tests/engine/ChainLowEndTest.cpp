#include "engine/EngineFixture.h"

using ChainTest = enginetests::EngineFixture;
using enginetests::makeEngine;
using enginetests::releaseResidue;
using enginetests::silenceResidue;
using enginetests::twoPi;
using testsignals::noise;
using testsignals::sine;

TEST_F (ChainTest, steadyLowToneSettlesTheTightenAmount)
{
    // Once both low powers agree x = 1 dB, so the amount is 0.6667 x 16 / 12 = 0.889 dB and
    // the shelf sits at 0.9 x average - amount = -0.089 dB.
    const double rate = 22050.0;
    auto engine = makeEngine (rate, 5.0f);
    const int n = static_cast<int> (20 * rate);
    auto left = sine (n, 60.0, rate, 0.3f);
    auto right = left;
    engine->process (left.data(), right.data(), n);
    EXPECT_NEAR (engine->getLowEnd().getTightenAmountDb(), 0.889f, 0.1f);
    EXPECT_NEAR (engine->getLowEnd().getTightenAppliedDb(), -0.089f, 0.03f);
}

TEST_F (ChainTest, silenceFromTheStartLeavesTightenAtRest)
{
    auto engine = makeEngine (48000.0, 10.0f);
    std::vector<float> left (48000, 0.0f), right (48000, 0.0f);
    engine->process (left.data(), right.data(), 48000);
    EXPECT_EQ (engine->getLowEnd().getTightenAmountDb(), 0.0f);
    for (const float x : left)
        ASSERT_LT (std::abs (x), silenceResidue);
}

TEST_F (ChainTest, longSoakThenSilenceLeavesNoDrift)
{
    auto engine = makeEngine (48000.0, 10.0f);
    engine->bounceFor = 1;
    const int block = 48000;
    for (int second = 0; second < 20; ++second)
    {
        auto left = noise (block, 1.0f, 100u + static_cast<unsigned> (second));
        auto right = noise (block, 1.0f, 200u + static_cast<unsigned> (second));
        engine->process (left.data(), right.data(), block);
    }
    EXPECT_GT (engine->getGuard().getMaxReductionDb(), 0.5f);

    std::vector<float> left, right;
    for (int second = 0; second < 2; ++second)
    {
        left.assign (block, 0.0f);
        right.assign (block, 0.0f);
        engine->process (left.data(), right.data(), block);
    }

    double exact = 0.0;
    for (const float m : engine->getGuard().getBoxRing())
        exact += m;
    EXPECT_EQ (exact, static_cast<double> (engine->getGuard().getBoxLength()));
    EXPECT_NEAR (engine->getGuard().getBoxSum(), exact, 1e-9);
    EXPECT_NEAR (engine->getGuard().getGain(), 1.0f, releaseResidue);
    for (const float x : left)
        ASSERT_LT (std::abs (x), silenceResidue);
}

TEST_F (ChainTest, noTransientHoldIsRecentRightAfterAPrepare)
{
    // TIGHTEN rises faster for 8 s after a transient hold. Right after a prepare there has
    // been none, so a fresh engine must rise exactly as one that has rested for 9 s.
    for (const double rate : {44100.0, 48000.0, 96000.0, 176400.0, 192000.0})
    {
        SCOPED_TRACE (rate);
        auto fresh = makeEngine (rate, 5.0f);
        auto rested = makeEngine (rate, 5.0f);
        const int block = 512;
        const int restBlocks = static_cast<int> (9.0 * rate) / block;
        for (int b = 0; b < restBlocks; ++b)
        {
            std::vector<float> silentLeft (block, 0.0f), silentRight (block, 0.0f);
            rested->process (silentLeft.data(), silentRight.data(), block);
        }

        // A quiet 60 Hz tone faded in over 50 ms after 0.2 s of silence: a low onset that leaves
        // the click band below its threshold, so no transient hold starts.
        const int n = static_cast<int> (1.5 * rate);
        const int start = static_cast<int> (0.2 * rate), fade = static_cast<int> (0.05 * rate);
        std::vector<float> tone (static_cast<size_t> (n), 0.0f);
        for (int i = start; i < n; ++i)
        {
            const double t = static_cast<double> (i - start);
            const double ramp =
                i - start < fade ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / fade) : 1.0;
            tone[static_cast<size_t> (i)] = static_cast<float> (0.02 * ramp * std::sin (twoPi * 60.0 * t / rate));
        }

        bool tightened = false;
        for (int offset = 0; offset < n; offset += block)
        {
            const int m = std::min (block, n - offset);
            std::vector<float> l (tone.begin() + offset, tone.begin() + offset + m), r = l;
            fresh->process (l.data(), r.data(), m);
            std::vector<float> l2 (tone.begin() + offset, tone.begin() + offset + m), r2 = l2;
            rested->process (l2.data(), r2.data(), m);
            ASSERT_EQ (fresh->getLowEnd().getHoldLeft(), 0) << "the fade-in must not start a transient hold";
            ASSERT_EQ (fresh->getLowEnd().getTightenAmountDb(), rested->getLowEnd().getTightenAmountDb())
                << "at sample " << offset + m;
            tightened = tightened || fresh->getLowEnd().getTightenAmountDb() > 0.5f;
        }
        EXPECT_TRUE (tightened) << "the tone must move TIGHTEN for the comparison to mean anything";
    }
}

TEST_F (ChainTest, autoGainReachesItsTargetAndFinishZeroGivesTheInputBack)
{
    // Near its target the auto gain's step falls below a float's resolution; it must still
    // arrive, rising to its limit at "finish" 10 and falling back to 1 at "finish" 0.
    for (const double rate : {48000.0, 192000.0})
    {
        SCOPED_TRACE (rate);
        auto engine = makeEngine (rate, 10.0f);
        const int block = 4096;
        long position = 0;
        std::vector<float> input (block), left (block), right (block);
        const auto run = [&] (double seconds)
        {
            for (long end = position + static_cast<long> (seconds * rate); position < end; position += block)
            {
                for (int i = 0; i < block; ++i)
                    input[static_cast<size_t> (i)] = static_cast<float> (
                        0.25 * std::sin (twoPi * 440.0 * static_cast<double> (position + i) / rate));
                left = input;
                right = input;
                engine->process (left.data(), right.data(), block);
            }
        };

        run (14.0);
        ASSERT_GT (engine->getAutoGain().getLimit(), 1.2f);
        EXPECT_EQ (engine->getAutoGain().getGain(), engine->getAutoGain().getLimit())
            << "rising, in dB: " << 20.0 * std::log10 (engine->getAutoGain().getGain());

        engine->finish = 0.0f;
        run (8.0);
        EXPECT_EQ (engine->getAutoGain().getGain(), 1.0f)
            << "falling, in dB: " << 20.0 * std::log10 (engine->getAutoGain().getGain());
        // Within the last block the output is the input, lookahead samples late; the settings'
        // own glides leave a few millionths (a stalled gain left 0.025 dB, 7e-4 here).
        const auto k = static_cast<size_t> (engine->getGuard().getLookahead());
        float worst = 0.0f;
        for (size_t i = k; i < static_cast<size_t> (block); ++i)
            worst = std::max (worst, std::abs (left[i] - input[i - k]));
        EXPECT_LT (worst, 2e-5f);
    }
}
