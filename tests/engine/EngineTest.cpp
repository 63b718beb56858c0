/*
 * Drives whole engines through process() and compares the audio, counters and stage settings with
 * values worked out by hand or with a second engine. Most engines come from makeEngine, whose
 * second argument is the finish the settings aim at. process() overwrites the buffers it is given,
 * splits long calls into pieces of 512 and moves its settings once per sub-block of up to 32
 * samples. The first sub-block jumps straight to the targets, so tests of the glide spend one call
 * on that before they change a setting.
 */
#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using EngineTest = enginetests::EngineFixture;
using enginetests::makeEngine;
using testsignals::noise;

TEST_F (EngineTest, lookaheadAndImpulseDelayFollowTheRate)
{
    // k is the delay in samples, about one millisecond as a whole number: 22050 Hz gives 22.05 and
    // 44100 Hz gives 44.1, so 22 and 44 are expected.
    const struct
    {
        double rate;
        int k;
    } rates[]{{8000.0, 8}, {22050.0, 22}, {44100.0, 44}, {48000.0, 48}};

    for (const auto& r : rates)
    {
        SCOPED_TRACE (r.rate);
        auto engine = makeEngine (r.rate, 0.0f);
        EXPECT_EQ (engine->getGuard().getLookahead(), r.k);

        std::vector<float> left (256, 0.0f), right (256, 0.0f);
        left[0] = right[0] = 0.5f;
        engine->process (left.data(), right.data(), 256);
        for (int i = 0; i < 256; ++i)
        {
            // At finish 0 the chain passes the impulse at its own level, so what shows is the
            // guard's lookahead: the input's sample 0 comes out at sample k.
            const float expected = i == r.k ? 0.5f : 0.0f;
            EXPECT_NEAR (left[static_cast<size_t> (i)], expected, 1e-6f) << "sample " << i;
            EXPECT_NEAR (right[static_cast<size_t> (i)], expected, 1e-6f) << "sample " << i;
        }
    }
}

TEST_F (EngineTest, callLengthsDoNotChangeTheOutput)
{
    const int total = 48000;
    const auto inputLeft = noise (total, 0.5f, 1);
    const auto inputRight = noise (total, 0.5f, 2);

    auto whole = makeEngine (48000.0, 5.0f);
    auto left = inputLeft, right = inputRight;
    whole->process (left.data(), right.data(), total); // split into pieces of 512 inside

    auto pieces = makeEngine (48000.0, 5.0f);
    auto pieceLeft = inputLeft, pieceRight = inputRight;
    const int lengths[]{1, 7, 32, 33, 100, 511, 512, 31, 64, 3};
    int offset = 0;
    for (int i = 0; offset < total; ++i)
    {
        // The ten lengths add up to 1294, so they repeat 37 times (47878 samples) and the last 122
        // go out as 1, 7, 32, 33 and a shortened 49.
        const int n = std::min (lengths[i % 10], total - offset);
        pieces->process (pieceLeft.data() + offset, pieceRight.data() + offset, n);
        offset += n;
    }

    for (size_t i = 0; i < static_cast<size_t> (total); ++i)
    {
        // The match is exact. Nothing is set after makeEngine, so there is no glide that other
        // sub-block lengths could divide differently, and the states must carry over each call
        // border.
        ASSERT_EQ (left[i], pieceLeft[i]) << "left sample " << i;
        ASSERT_EQ (right[i], pieceRight[i]) << "right sample " << i;
    }
    EXPECT_NEAR (whole->getSeconds(), pieces->getSeconds(), 1e-9);
    EXPECT_EQ (whole->getSampleCounter(), pieces->getSampleCounter());
}

TEST_F (EngineTest, aLongCallIsSplitAtTheScratchSize)
{
    auto engine = makeEngine (48000.0, 5.0f);
    std::vector<float> left (1000, 0.1f), right (1000, 0.1f);
    engine->process (left.data(), right.data(), 1000);
    EXPECT_DOUBLE_EQ (engine->getSeconds(), 1000.0 / 48000.0);
    EXPECT_EQ (engine->getSampleCounter(), 1000);
    // The 1000 samples run as 512 and 488, and the scratch keeps its 512 entries.
    EXPECT_EQ (engine->getGainScratch().size(), 512u);
}

TEST_F (EngineTest, inputGainGlidesWithTwentyMilliseconds)
{
    auto engine = makeEngine (48000.0, 0.0f);
    engine->inGainTarget = 0.5f;
    std::vector<float> left (512, 1.0f), right (512, 1.0f);
    engine->process (left.data(), right.data(), 512);

    // c is the share of the distance left after one sample, at 960 samples to the time constant.
    // The gain moves before it is used, hence i + 1: sample 0 already has 0.99948 and sample 511
    // has 0.7933.
    const double c = std::exp (-1.0 / (0.02 * 48000.0));
    for (size_t i = 0; i < 512; ++i)
    {
        const double expected = 0.5 + 0.5 * std::pow (c, static_cast<double> (i + 1));
        ASSERT_NEAR (engine->getGainScratch()[i], expected, 1e-5) << "sample " << i;
        ASSERT_EQ (left[i], right[i]);
    }
    // After five time constants the gain is within 1 % of the distance.
    for (int block = 0; block < 9; ++block)
        engine->process (left.data(), right.data(), 512);
    // Ten blocks are 5120 samples or 5.33 time constants. That leaves 0.0048 of the distance of
    // 0.5, which is 0.0024 and just within the 0.0025 allowed.
    EXPECT_NEAR (engine->getInGain(), 0.5f, 0.005f * 0.5f);
}

TEST_F (EngineTest, zeroOrNegativeCountsChangeNothing)
{
    auto engine = makeEngine (48000.0, 5.0f);
    std::vector<float> left (64, 0.3f), right (64, -0.3f);
    engine->process (left.data(), right.data(), 64);
    // Leaves a glide pending, so that a call which took even one step in spite of its count would
    // change the input gain.
    engine->inGainTarget = 0.25f;

    const auto before = *engine;
    std::vector<float> probeLeft (8, 0.7f), probeRight (8, 0.7f);
    engine->process (probeLeft.data(), probeRight.data(), 0);
    engine->process (probeLeft.data(), probeRight.data(), -5);

    EXPECT_EQ (engine->getSeconds(), before.getSeconds());
    EXPECT_EQ (engine->getHeardSeconds(), before.getHeardSeconds());
    EXPECT_EQ (engine->getSampleCounter(), before.getSampleCounter());
    EXPECT_EQ (engine->getInGain(), before.getInGain());
    EXPECT_EQ (engine->getGuard().getWritePosition(), before.getGuard().getWritePosition());
    EXPECT_EQ (engine->getMakeupGain(), before.getMakeupGain());
    EXPECT_EQ (engine->getGuard().getDelayLeft(), before.getGuard().getDelayLeft());
    for (int i = 0; i < mz48::StageSettings::numFields; ++i)
        EXPECT_EQ (engine->getStageSettings().field (i), before.getStageSettings().field (i));
    for (const float x : probeLeft)
        EXPECT_EQ (x, 0.7f);
}

TEST_F (EngineTest, firstSubBlockJumpsThenSettingsGlide)
{
    auto engine = makeEngine (48000.0, 0.0f);
    std::vector<float> left (32, 0.0f), right (32, 0.0f);
    engine->process (left.data(), right.data(), 32);
    EXPECT_FALSE (engine->isFirstRun());
    EXPECT_EQ (engine->getStageSettings().tightenMaxDb, 0.0f);
    EXPECT_EQ (engine->getMakeupGain(), 1.0f);

    engine->finish = 10.0f;
    // This is a switch, yet saturateOn glides as the numbers do: after 32 samples it is at 0.0328
    // instead of 1.
    engine->saturate = true;
    const auto target = mz48::stageSettingsFor (10.0f, 0.0f);
    const double k32 = 1.0 - std::exp (-32.0 / (0.02 * 48000.0)); // 0.0328
    engine->process (left.data(), right.data(), 32);
    EXPECT_NEAR (engine->getStageSettings().tightenMaxDb, target.tightenMaxDb * k32, 1e-6);
    EXPECT_NEAR (engine->getStageSettings().shineSideDb, target.shineSideDb * k32, 1e-6);
    EXPECT_NEAR (engine->getStageSettings().saturateOn, k32, 1e-6);
    // Finish 10 asks for 5.05 dB of makeup, a factor of 1.789. The glide runs on the factor and
    // not on the decibels: the first step gives 1 + 0.789 x 0.0328 = 1.0259.
    const double makeupTarget = std::pow (10.0, 5.05 * 0.05);
    EXPECT_NEAR (engine->getMakeupGain(), 1.0 + (makeupTarget - 1.0) * k32, 1e-5);

    // A one-sample sub-block covers the distance of one sample's time constant.
    const float before = engine->getStageSettings().glueAmount;
    // The step follows the length of the sub-block. glueAmount stands at 0.1311 here, and one
    // sample adds 0.00104 of the 3.869 still to go, which makes 0.1352.
    const double k1 = 1.0 - std::exp (-1.0 / (0.02 * 48000.0));
    engine->process (left.data(), right.data(), 1);
    EXPECT_NEAR (engine->getStageSettings().glueAmount, before + (4.0 - before) * k1, 1e-6);

    // 200 ms later (ten time constants) the settings have arrived.
    for (int i = 0; i < 300; ++i)
        engine->process (left.data(), right.data(), 32);
    EXPECT_NEAR (engine->getStageSettings().tightenMaxDb, target.tightenMaxDb, 1e-3);
    EXPECT_NEAR (engine->getStageSettings().saturateOn, 1.0f, 1e-3);
}

TEST_F (EngineTest, thirtyThreeSamplesRunTwoSubBlocks)
{
    auto engine = makeEngine (48000.0, 0.0f);
    std::vector<float> left (33, 0.0f), right (33, 0.0f);
    // Uses up the jump of the first sub-block while finish is 0, so that the 33 samples below
    // glide from a glueAmount of 0.
    engine->process (left.data(), right.data(), 32);

    engine->finish = 10.0f;
    engine->process (left.data(), right.data(), 33);
    const double k32 = 1.0 - std::exp (-32.0 / 960.0);
    const double k1 = 1.0 - std::exp (-1.0 / 960.0);
    const double afterFirst = 4.0 * k32;
    EXPECT_NEAR (engine->getStageSettings().glueAmount, afterFirst + (4.0 - afterFirst) * k1, 1e-6);
}

TEST_F (EngineTest, toneBandsAboveTheCapAreDisabled)
{
    auto engine = makeEngine (22050.0, 5.0f);
    for (int i = 0; i < mz48::numToneBands; ++i)
    {
        const auto& band = engine->getToneAnalyser().getBand (i);
        // The limit is 0.45 x 22050 = 9922.5 Hz, somewhat below the Nyquist frequency of 11025 Hz.
        EXPECT_EQ (band.enabled, band.centreHz < 9922.5f) << band.centreHz;
    }
    EXPECT_FLOAT_EQ (engine->getToneAnalyser().getBand (0).centreHz, 31.25f);
    // Band 27 lies nine octaves above band 0, as 31.25 x 512 = 16000. It keeps that centre even at
    // this rate, where it is disabled.
    EXPECT_FLOAT_EQ (engine->getToneAnalyser().getBand (27).centreHz, 16000.0f);
    EXPECT_EQ (engine->getToneAnalyser().getBlockLength(), 8820);
}

TEST_F (EngineTest, finishZeroBypassesEveryToneFilter)
{
    auto engine = makeEngine (48000.0, 0.0f);
    std::vector<float> left (32, 0.1f), right (32, 0.1f);
    engine->process (left.data(), right.data(), 32);
    EXPECT_EQ (engine->getLowEnd().getLowBellAppliedDb(), 0.0f);
    EXPECT_EQ (engine->getMudBell().getAppliedDb(), 0.0f);
    EXPECT_EQ (engine->getShine().getMidAppliedDb(), 0.0f);
    EXPECT_EQ (engine->getShine().getSideAppliedDb(), 0.0f);
}

TEST_F (EngineTest, toneFiltersAreRedesignedOnlyPastTheStep)
{
    auto engine = makeEngine (48000.0, 5.0f);
    std::vector<float> left (32, 0.0f), right (32, 0.0f);
    engine->process (left.data(), right.data(), 32);
    EXPECT_FLOAT_EQ (engine->getLowEnd().getLowBellAppliedDb(), 2.0f);
    EXPECT_FLOAT_EQ (engine->getShine().getSideAppliedDb(), 5.625f);

    // A bell target 0.004 dB away is never reached by a redesign.
    engine->finish = 5.01f;
    // These 6400 samples are 6.7 time constants, so the target has settled near 2.004 dB, still
    // inside the step.
    for (int i = 0; i < 200; ++i)
        engine->process (left.data(), right.data(), 32);
    EXPECT_FLOAT_EQ (engine->getLowEnd().getLowBellAppliedDb(), 2.0f);

    // Further on, the bell is redesigned once the accumulated move exceeds 0.005 dB.
    engine->finish = 5.05f;
    // One sub-block moves the target by about 0.0005 dB, a tenth of the step. A redesign therefore
    // comes only if the distance is taken from the gain last applied and not from the previous
    // target.
    bool moved = false;
    for (int i = 0; i < 200 && !moved; ++i)
    {
        engine->process (left.data(), right.data(), 32);
        moved = engine->getLowEnd().getLowBellAppliedDb() != 2.0f;
    }
    ASSERT_TRUE (moved);
    EXPECT_GT (engine->getLowEnd().getLowBellAppliedDb() - 2.0f, 0.005f);
    // The loop stops at the first redesign. From 2.004 towards 2.02 dB a sub-block covers at most
    // 0.0328 x 0.016 = 0.0005 dB, so the first target past 0.005 is still below 0.0055.
    EXPECT_LT (engine->getLowEnd().getLowBellAppliedDb() - 2.0f, 0.0055f);
}

TEST_F (EngineTest, silenceShowsNoWeightOrShine)
{
    auto engine = makeEngine (48000.0, 10.0f);
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    engine->process (left.data(), right.data(), 512);
    EXPECT_EQ (engine->getStageActivity()[1], 0.0f);
    EXPECT_EQ (engine->getStageActivity()[4], 0.0f);
    EXPECT_EQ (engine->getHeardSeconds(), 0.0);
    EXPECT_DOUBLE_EQ (engine->getSeconds(), 512.0 / 48000.0);
}

TEST_F (EngineTest, everyRateGivesFiniteBoundedOutputAtFullFinish)
{
    for (const double rate : {8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE (rate);
        for (const float balance : {-5.0f, 0.0f, 5.0f})
        {
            auto engine = makeEngine (rate, 10.0f);
            engine->balance = balance;
            engine->saturate = true;
            engine->bounceFor = balance > 0.0f ? 1 : 0;

            const int n = static_cast<int> (rate); // one second
            auto left = noise (n, 0.9f, 3);
            auto right = noise (n, 0.9f, 4);
            for (int i = 0; i < n; ++i)
            {
                // A full-scale tone near the top of the band on top of the noise.
                const auto tone = static_cast<float> (std::sin (6.283185307179586 * 0.43 * i));
                // The tone has opposite signs left and right, so it is pure side signal. At 0.43
                // cycles per sample it lies at 20640 Hz for a rate of 48 kHz.
                left[static_cast<size_t> (i)] = 0.5f * left[static_cast<size_t> (i)] + 0.5f * tone;
                right[static_cast<size_t> (i)] = 0.5f * right[static_cast<size_t> (i)] - 0.5f * tone;
            }
            engine->process (left.data(), right.data(), n);

            float peak = 0.0f;
            for (size_t i = 0; i < left.size(); ++i)
            {
                // This has to come before the peak: comparisons with NaN are false, so std::max
                // would keep the old peak and hide the NaN.
                ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "sample " << i;
                peak = std::max ({peak, std::abs (left[i]), std::abs (right[i])});
            }
            EXPECT_LT (peak, 1.0f);
        }
    }
}

TEST_F (EngineTest, anUnpreparedEngineLeavesTheAudioAlone)
{
    // On a thread of its own, so that a hang fails this test instead of stalling the suite.
    struct Call
    {
        mz48::Engine engine;
        std::vector<float> left = std::vector<float> (64, 0.25f);
        std::vector<float> right = std::vector<float> (64, -0.25f);
        std::atomic<bool> returned{false};
    };
    // The test and the thread's lambda both hold this pointer. If the wait below runs out after 2
    // s and the test returns, the detached thread still owns the engine and buffers it works on.
    auto call = std::make_shared<Call>();
    std::thread (
        [call]
        {
            call->engine.process (call->left.data(), call->right.data(), 64);
            // Set after process() and atomic, so once the test reads true the buffers are finished
            // and can be read without a race.
            call->returned = true;
        })
        .detach();

    for (int i = 0; i < 200 && !call->returned; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_TRUE (call->returned) << "process() on an engine never prepared must return";

    for (size_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ (call->left[i], 0.25f);
        EXPECT_EQ (call->right[i], -0.25f);
    }
    EXPECT_EQ (call->engine.getSeconds(), 0.0);
    EXPECT_EQ (call->engine.getSampleCounter(), 0);
}

TEST_F (EngineTest, aNonFiniteStateIsClearedWithinOneSubBlock)
{
    // Fed to the engine directly, past the processor's input bound, one sample of 1e30 turns
    // the chain's states non-finite. The engine starts afresh after that sub-block and plays
    // on: nothing non-finite comes out, and 1 s later the sine has the level it has in an
    // engine prepared at that moment.
    const double rate = 48000.0;
    const int n = static_cast<int> (2.5 * rate);
    const auto clean = testsignals::sine (n, 440.0, rate, 0.3f);
    const auto runEngine = [] (std::vector<float> left, std::vector<float> right)
    {
        auto engine = makeEngine (48000.0, 5.0f);
        const int length = static_cast<int> (left.size());
        // A call of 512 holds sixteen sub-blocks of 32, which keeps their borders at multiples of
        // 32. Sample 24000 is thus the first of its sub-block, and the next one starts at 24032.
        for (int offset = 0; offset < length; offset += 512)
            engine->process (left.data() + offset, right.data() + offset, std::min (512, length - offset));
        return std::make_pair (std::move (left), std::move (engine));
    };
    const size_t at = 24000, restart = 24032; // the sub-block of 32 that holds it ends there
    // The reference engine begins with the very sample at which the other one starts afresh, so
    // index 48000 here and index 72032 there are the same point of the sine.
    const std::vector<float> later (clean.begin() + static_cast<long> (restart), clean.end());
    const auto [reference, cleanEngine] = runEngine (later, later);
    auto hostile = clean;
    hostile[at] = 1.0e30f;
    const auto [output, engine] = runEngine (hostile, clean);

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_TRUE (std::isfinite (output[i])) << "sample " << i;
    const auto rms = [] (const std::vector<float>& s, size_t from) { return enginetests::rms (s, from, s.size()); };
    const double expected = rms (reference, 48000);
    // A silent reference would shrink the tolerance below to zero and compare silence with
    // silence. A sine of 0.3 gives about 0.21.
    ASSERT_GT (expected, 0.1);
    EXPECT_NEAR (rms (output, restart + 48000), expected, 0.01 * expected);
    EXPECT_TRUE (std::isfinite (engine->getGuard().getGain()));
    EXPECT_TRUE (std::isfinite (engine->getLowEndMeter().getCorrelation()));
    EXPECT_TRUE (std::isfinite (engine->getLearner().shortTermLufs));
}
