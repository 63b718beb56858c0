/*
 * Feeds noise, sines, silence and single samples through the engine's process() and checks what
 * comes out, both as samples and as the gain figures the guard, glue and de-harsh stages report. A
 * fresh engine is made for every run, so no filter or detector state passes from one case to the
 * next. Switches such as bounceFor, saturate and listenSelect are set before the first process()
 * call, which then overwrites the buffers in place. Tests that compare with the input therefore
 * keep a copy of it, and must allow for the guard's lookahead unless they read an undelayed tap.
 */
#include "engine/EngineFixture.h"

#include "core/CeilingPair.h"
#include "engine/SoftKneeReduction.h"

#include <gtest/gtest.h>

using ChainTest = enginetests::EngineFixture;
using enginetests::amplitudeAt;
using enginetests::makeEngine;
using enginetests::releaseResidue;
using enginetests::rms;
using enginetests::silenceResidue;
using enginetests::twoPi;
using testsignals::noise;
using testsignals::sine;

TEST_F (ChainTest, finishZeroIsTheInputDelayedByTheLookahead)
{
    // The engine is prepared for calls of 512 samples but gets all 24000 in one, so the test also
    // relies on process() taking longer calls.
    auto engine = makeEngine (48000.0, 0.0f);
    const int n = 24000;
    // White noise peaks up to about 4 dB higher between its samples: at 0.4 its true peak stays
    // under the guard's ceiling.
    const auto inLeft = noise (n, 0.4f, 11);
    const auto inRight = noise (n, 0.4f, 12);
    auto left = inLeft, right = inRight;
    engine->process (left.data(), right.data(), n);

    // Output sample i belongs to input sample i - k. The first k outputs come before any input has
    // passed through and must be exact zeros.
    const auto k = static_cast<size_t> (engine->getGuard().getLookahead());
    for (size_t i = 0; i < k; ++i)
        ASSERT_EQ (left[i], 0.0f);
    for (size_t i = k; i < static_cast<size_t> (n); ++i)
    {
        // Mid/side and back again may round by an ulp, nothing more.
        ASSERT_NEAR (left[i], inLeft[i - k], 1e-6f) << "sample " << i;
        ASSERT_NEAR (right[i], inRight[i - k], 1e-6f) << "sample " << i;
    }
    // Exactly zero, not nearly: any gain reduction would scale the noise and the comparison above
    // would no longer test a pure delay.
    EXPECT_EQ (engine->getGuard().getMaxReductionDb(), 0.0f);
}

TEST_F (ChainTest, guardCatchesALoneSampleWithALinearRamp)
{
    for (const int bounceFor : {0, 1})
    {
        SCOPED_TRACE (bounceFor);
        auto engine = makeEngine (48000.0, 0.0f);
        engine->bounceFor = bounceFor;
        const int k = engine->getGuard().getLookahead();
        const int box = engine->getGuard().getBoxLength();
        // The same product the guard must report as its ceiling below; the factor 0.9772 puts it
        // about 0.2 dB under the pair's ceiling.
        const float ceiling = 0.9772f * nolq::ceilingPairFor (bounceFor != 0).ceiling;
        // The lone sample has magnitude 2.0, so half the ceiling is the gain that brings it
        // exactly to the ceiling.
        const float required = ceiling / 2.0f;

        // Settle the stage settings on silence, then one sample of 2.0.
        std::vector<float> silence (256, 0.0f), silenceRight (256, 0.0f);
        engine->process (silence.data(), silenceRight.data(), 256);

        std::vector<float> gains, outputs;
        // One sample per call, so that gains[j] is the guard's gain right after sample j and
        // outputs[j] the sample that left in the same call.
        for (int i = 0; i < 4 * k; ++i)
        {
            float l = i == 0 ? 2.0f : 0.0f, r = l;
            engine->process (&l, &r, 1);
            gains.push_back (engine->getGuard().getGain());
            outputs.push_back (l);
        }

        EXPECT_FLOAT_EQ (engine->getGuard().getCeiling(), ceiling);
        // The true-peak detector knows the sample k - box samples after it came in; from there
        // the gain ramps down over box samples and reaches the required gain as it comes out.
        for (int j = 0; j < k; ++j)
        {
            // With k = 10 and box = 4, say, ramped is 0 up to j = 5, 1 at j = 6 and 4 at j = 9.
            // The ramp is thus complete one sample before the peak leaves at index k.
            const int ramped = std::max (0, j + 1 - (k - box));
            const float expected = 1.0f - static_cast<float> (ramped) * (1.0f - required) / static_cast<float> (box);
            EXPECT_NEAR (gains[static_cast<size_t> (j)], expected, 1e-5f) << "sample " << j;
        }
        EXPECT_NEAR (outputs[static_cast<size_t> (k)], ceiling, 1e-5f);
        for (int j = 0; j < 4 * k; ++j)
        {
            if (j != k)
            {
                EXPECT_EQ (outputs[static_cast<size_t> (j)], 0.0f);
            }
        }
        EXPECT_NEAR (engine->getGuard().getMaxReductionDb(), -20.0f * std::log10 (required), 1e-3f);

        // The gain starts to recover once the sample has left the ring, and is back after release.
        EXPECT_GT (gains.back(), gains[static_cast<size_t> (k)]);
        // Half a second is more than thirty times the 15 ms release constant, so only the
        // single-precision residue remains.
        std::vector<float> rest (24000, 0.0f), restRight (24000, 0.0f);
        engine->process (rest.data(), restRight.data(), 24000);
        EXPECT_NEAR (engine->getGuard().getGain(), 1.0f, releaseResidue);
    }
}

TEST_F (ChainTest, aFullScaleSineNeverExceedsTheGuardCeiling)
{
    for (const int bounceFor : {0, 1})
    {
        for (const float finish : {0.0f, 5.0f, 10.0f})
        {
            SCOPED_TRACE (testing::Message() << "bounceFor " << bounceFor << ", finish " << finish);
            auto engine = makeEngine (48000.0, finish);
            engine->bounceFor = bounceFor;
            const int n = 96000;
            // Neither frequency divides 48000, so the samples drift through the cycle and land
            // very close to the crests. The channels differ, which gives both mid and side a
            // signal.
            auto left = sine (n, 997.0, 48000.0, 1.0f);
            auto right = sine (n, 1503.0, 48000.0, 1.0f);
            engine->process (left.data(), right.data(), n);

            float peak = 0.0f;
            // The scan starts at sample 0, so the ceiling must hold through the onset as well as
            // in the steady state.
            for (size_t i = 0; i < left.size(); ++i)
                peak = std::max ({peak, std::abs (left[i]), std::abs (right[i])});
            EXPECT_LE (peak, engine->getGuard().getCeiling() * (1.0f + 1e-6f));
            // The lower bound fails an engine that keeps under the ceiling by turning the signal
            // down too far or muting it.
            EXPECT_GT (peak, 0.9f * engine->getGuard().getCeiling());
        }
    }
}

TEST_F (ChainTest, glueReductionFollowsTheKnee)
{
    // "finish" 5: glueAmount 2, threshold -26 dB, so over = 10 log10(mid power) + 24.5 dB;
    // the ratio 2 knee of 6 dB gives 0.5 (over + 3)^2 / 12 inside it; the limit is 3.2 dB.
    struct Level
    {
        float amplitude;
        float expectedDb;
    };
    // The mean square of a sine of amplitude a is a * a / 2. Left and right are equal below, so
    // the mid has this same amplitude.
    const auto powerDb = [] (float a) { return 10.0f * std::log10 (a * a / 2.0f); };
    const Level levels[]{
        {0.03f, 0.0f},                                                               // over -9 dB
        {0.0842f, 0.5f * std::pow (powerDb (0.0842f) + 24.5f + 3.0f, 2.0f) / 12.0f}, // over 0 dB: 0.375
        {0.5f, 3.2f},                                                                // over 15.5 dB: limited
    };

    for (const auto& level : levels)
    {
        SCOPED_TRACE (level.amplitude);
        auto engine = makeEngine (48000.0, 5.0f);
        const int n = 96000;
        auto left = sine (n, 1000.0, 48000.0, level.amplitude);
        auto right = left;
        engine->process (left.data(), right.data(), n);
        // Read after two seconds of a steady tone, when the reduction has settled; the larger of
        // the two readings is the one held against the curve.
        EXPECT_NEAR (std::max (engine->getGlue().getFastDb(), engine->getGlue().getSlowDb()), level.expectedDb, 0.03f);
    }
    // Checks the curve at another ratio: 1 dB over, ratio 3, knee 6 gives (1 - 1/3) * (1 + 3)^2 /
    // 12 = 0.8889.
    EXPECT_NEAR (mz48::softKneeReduction (1.0f, 3.0f, 6.0f), 0.8888889f, 1e-6f);
}

TEST_F (ChainTest, saturateSwitchRaisesTheSecondHarmonic)
{
    // Above the 150 Hz split the extra drive adds 14 times the plain second harmonic; the
    // split's phase at 1 kHz turns that 15 x (23.5 dB) into 14.9 x (23.47 dB).
    double harmonic[2]{};
    for (const bool on : {false, true})
    {
        auto engine = makeEngine (48000.0, 10.0f);
        engine->saturate = on;
        const int n = 96000;
        auto left = sine (n, 1000.0, 48000.0, 0.25f);
        auto right = left;
        engine->process (left.data(), right.data(), n);
        // The last second holds whole cycles of both 1000 and 2000 Hz. The correlation has no
        // window, so only whole cycles keep the strong fundamental out of the harmonic's reading.
        harmonic[on ? 1 : 0] = amplitudeAt (left, 2000.0, 48000.0, 48000, 96000);
    }
    EXPECT_NEAR (20.0 * std::log10 (harmonic[1] / harmonic[0]), 23.47, 0.5);
}

TEST_F (ChainTest, saturateChangesNothingAtFinishZero)
{
    std::vector<float> out[2][2];
    for (const bool on : {false, true})
    {
        auto engine = makeEngine (48000.0, 0.0f);
        engine->saturate = on;
        auto& left = out[on][0];
        auto& right = out[on][1];
        left = noise (48000, 0.8f, 21);
        right = noise (48000, 0.8f, 22);
        engine->process (left.data(), right.data(), 48000);
    }
    // The two runs are compared with each other, not with the input, so the guard may act on this
    // loud noise as long as it acts identically.
    EXPECT_EQ (out[0][0], out[1][0]);
    EXPECT_EQ (out[0][1], out[1][1]);
}

TEST_F (ChainTest, monoStaysMonoBitForBit)
{
    for (const float finish : {3.0f, 10.0f})
    {
        auto engine = makeEngine (48000.0, finish);
        engine->saturate = true;
        // Pairs finish 3 with balance 5 and finish 10 with balance -5, so both signs of balance
        // are covered.
        engine->balance = finish > 5.0f ? -5.0f : 5.0f;
        auto left = noise (48000, 0.7f, 31);
        for (size_t i = 0; i < left.size(); i += 4000)
            left[i] = 1.5f; // a few clicks for the detectors and the guard
        auto right = left;
        engine->process (left.data(), right.data(), 48000);
        // Exact equality holds only if the side stays at zero throughout, since a residue there
        // would be added to one channel and subtracted from the other.
        EXPECT_EQ (left, right);
    }
}

TEST_F (ChainTest, sideLowCutRemovesTheLowSide)
{
    // Pure side at 50 Hz: two 130 Hz high-pass sections take about 33 dB away.
    const struct
    {
        double frequency;
        double minDb, maxDb;
    } tones[]{{50.0, -60.0, -15.0}, {1000.0, -6.0, 12.0}};

    for (const auto& tone : tones)
    {
        SCOPED_TRACE (tone.frequency);
        auto engine = makeEngine (48000.0, 10.0f);
        const int n = 96000;
        auto left = sine (n, tone.frequency, 48000.0, 0.1f);
        std::vector<float> right (left.size());
        for (size_t i = 0; i < left.size(); ++i)
            right[i] = -left[i];
        // With right = -left the mid is zero and the side equals left, so the gain below is
        // measured against a sine of amplitude 0.1.
        engine->process (left.data(), right.data(), n);

        std::vector<float> side (left.size());
        for (size_t i = 0; i < left.size(); ++i)
            side[i] = (left[i] - right[i]) * 0.5f;
        const double gainDb = 20.0 * std::log10 (rms (side, 48000, 96000) / (0.1 / std::sqrt (2.0)));
        // The bounds are wide because other stages change the level too. The lower one catches a
        // silenced side, and the 1000 Hz case shows that the cut is confined to the lows.
        EXPECT_GT (gainDb, tone.minDb);
        EXPECT_LT (gainDb, tone.maxDb);
    }
}

TEST_F (ChainTest, lowEndTapIsTheInputThroughFourLowPassesUndelayed)
{
    auto engine = makeEngine (48000.0, 5.0f);
    engine->listenSelect = mz48::selectLowEnd;
    const int n = 4800;
    const auto inLeft = noise (n, 0.5f, 41);
    const auto inRight = noise (n, 0.5f, 42);
    auto left = inLeft, right = inRight;
    engine->process (left.data(), right.data(), n);

    // The sections keep state between samples, so each channel needs its own four.
    mz48::Biquad reference[2][4];
    for (auto& channel : reference)
        for (auto& section : channel)
            mz48::designLowPass (section, 48000.0, 100.0, 0.70710678);
    for (size_t i = 0; i < static_cast<size_t> (n); ++i)
    {
        float l = inLeft[i], r = inRight[i];
        for (int s = 0; s < 4; ++s)
        {
            l = reference[0][s].process (l);
            r = reference[1][s].process (r);
        }
        // Compared at the same index, without the lookahead offset, and bit for bit: the reference
        // must use the same design values and run its sections in the same float arithmetic as the
        // tap.
        ASSERT_EQ (left[i], l) << "sample " << i;
        ASSERT_EQ (right[i], r) << "sample " << i;
    }
}

TEST_F (ChainTest, deHarshTapIsSilentUntilACutAndThenCarriesIt)
{
    auto engine = makeEngine (48000.0, 5.0f);
    engine->listenSelect = mz48::selectDeHarshRemoval;
    const int n = 48000;
    auto left = sine (n, 440.0, 48000.0, 0.3f);
    auto right = left;
    engine->process (left.data(), right.data(), n);
    // Covers the onset of the tone too, so the tap has to be silent from the very first sample.
    for (const float x : left)
        ASSERT_EQ (x, 0.0f);
    EXPECT_EQ (engine->getDeHarsh().getAppliedDb (0) + engine->getDeHarsh().getAppliedDb (1) +
                   engine->getDeHarsh().getAppliedDb (2),
               0.0f);

    // A loud resonance at 3400 Hz appears: the middle band cuts and the tap carries the cut.
    auto burstLeft = sine (n, 440.0, 48000.0, 0.3f);
    const auto resonance = sine (n, 3400.0, 48000.0, 0.3f);
    for (size_t i = 0; i < burstLeft.size(); ++i)
        burstLeft[i] += resonance[i];
    auto burstRight = burstLeft;
    // Only the first 4800 samples are processed; the rest of the buffer is still raw input, so the
    // level measurement below must end at 4800.
    engine->process (burstLeft.data(), burstRight.data(), 4800);
    EXPECT_GT (engine->getDeHarsh().getCutDb (1), 1.0f);
    EXPECT_GT (rms (burstLeft, 2400, 4800), 1e-3);
    EXPECT_EQ (burstLeft, burstRight);
}
