/*
 * Drives metering engines with signals whose readings can be worked out by hand, and checks true
 * peak, input peak, peak-to-loudness ratio, low-end stereo figures and harshness counts. Audio
 * reaches the meters through measureTruePeak or through process, and the getters are read
 * afterwards; a few tests set internal counts through the peer instead. The meters accumulate over
 * an engine's life, so each case builds its own engine, and tests that feed one engine in several
 * calls do so to check what carries over.
 */
#include "engine/EngineFixture.h"
#include "support/EngineTestPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

using MeasurementsTest = enginetests::EngineFixture;
using enginetests::dB;
using enginetests::makeMeteringEngine;
using enginetests::run;
using enginetests::twoPi;

//==============================================================================
TEST_F (MeasurementsTest, truePeakOfKnownSequences)
{
    // Each sequence starts from silence, so the meter also sees its onset: a step, whose
    // band-limited form overshoots; the steady states are in TruePeakMeterTest.
    const struct
    {
        const char* name;
        std::function<float (int)> sample;
        int length;
        // A linear amplitude, not decibels. The quarter-rate sine would peak at 1.0 in steady
        // state; the extra 0.0096 comes from the onset.
        float expectedPeak;
        float tolerance;
    } cases[]{
        {"quarter-rate sine at 45 degrees", [] (int i) { return (i / 2) % 2 == 0 ? 0.70710678f : -0.70710678f; }, 64,
         1.0096f, 2e-4f},
        {"alternating 0.9", [] (int i) { return i % 2 == 0 ? 0.9f : -0.9f; }, 64, 1.0727f, 2e-4f},
        {"997 Hz at -6 dBFS", [] (int i) { return static_cast<float> (0.5 * std::sin (twoPi * 997.0 * i / 48000.0)); },
         24000, 0.5f, 0.0007f},
    };

    // One channel carries the signal while the other is silent, so a meter that looked at a single
    // channel would fail half the runs.
    for (const auto& c : cases)
        for (const int channel : {0, 1})
        {
            SCOPED_TRACE (std::string (c.name) + (channel == 0 ? ", left" : ", right"));
            auto e = makeMeteringEngine();
            std::vector<float> signal (static_cast<size_t> (c.length)), zeros (static_cast<size_t> (c.length));
            for (int i = 0; i < c.length; ++i)
                signal[static_cast<size_t> (i)] = c.sample (i);
            e->measureTruePeak (channel == 0 ? signal.data() : zeros.data(),
                                channel == 0 ? zeros.data() : signal.data(), c.length);
            // Converts the reading back from decibels to compare amplitudes: 0 dB is 1.0.
            EXPECT_NEAR (std::pow (10.0f, e->getTruePeakDb() / 20.0f), c.expectedPeak, c.tolerance);
        }

    // The 45-degree sine peaks at -3.01 dBFS in its samples and at 0 dBTP between them.
    auto e = makeMeteringEngine();
    std::vector<float> left (4800), right (4800);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = (i / 2) % 2 == 0 ? 0.70710678f : -0.70710678f;
    // The true peak is measured first because process overwrites the buffers with its output.
    e->measureTruePeak (left.data(), right.data(), 4800);
    e->process (left.data(), right.data(), 4800);
    EXPECT_NEAR (e->getLoudness().getInputPeakDb(), -3.01f, 0.005f);
    EXPECT_NEAR (e->getTruePeakDb(), 0.0f, 0.2f);
}

TEST_F (MeasurementsTest, truePeakCountsASampleAtOnceAndAResetForgetsTheHistory)
{
    auto engine = makeMeteringEngine();
    const float zero = 0.0f, half = 0.5f;
    engine->measureTruePeak (&zero, &zero, 1);
    EXPECT_EQ (engine->getTruePeakDb(), -120.0f) << "silence";

    // A single sample counts in the call that brings it, before any later neighbour exists to
    // interpolate with.
    engine->measureTruePeak (&half, &zero, 1);
    EXPECT_FLOAT_EQ (engine->getTruePeakDb(), dB (0.5)) << "the sample itself";
    const std::vector<float> zeros (32);
    engine->measureTruePeak (zeros.data(), zeros.data(), 32);
    EXPECT_FLOAT_EQ (engine->getTruePeakDb(), dB (0.5)) << "a lone sample's neighbours interpolate lower";

    // A reset forgets the history as well as the peak: what follows reads as silence.
    engine->measureTruePeak (&half, &half, 1);
    engine->resetMeasurements();
    engine->measureTruePeak (zeros.data(), zeros.data(), 32);
    EXPECT_EQ (engine->getTruePeakDb(), -120.0f);
}

TEST_F (MeasurementsTest, truePeakCarriesTheHistoryFromCallToCall)
{
    // A peak between the last sample of one call and the first of the next still counts.
    std::vector<float> signal (480);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (i / 2) % 2 == 0 ? 0.70710678f : -0.70710678f;

    auto whole = makeMeteringEngine();
    whole->measureTruePeak (signal.data(), signal.data(), 480);

    auto split = makeMeteringEngine();
    // 160 calls of three samples each put many of the peaks across a call boundary. Equality is
    // exact, so the split must not change even the rounding.
    for (int offset = 0; offset < 480; offset += 3)
        split->measureTruePeak (signal.data() + offset, signal.data() + offset, 3);
    EXPECT_EQ (split->getTruePeakDb(), whole->getTruePeakDb());
}

//==============================================================================
TEST_F (MeasurementsTest, inputPeakIsTheTrimmedInput)
{
    auto engine = makeMeteringEngine();
    // Target and current gain are set together, so the trim is 0.5 from the first sample.
    engine->inGainTarget = 0.5f;
    mz48::EngineTestPeer::setInGain (*engine, 0.5f);
    std::mt19937 generator (3);
    std::uniform_real_distribution<float> noise (-0.7f, 0.7f);
    run (*engine, 0.2,
         [&] (int i, float& l, float& r)
         {
             l = noise (generator);
             // The one outlier is negative and on the right, so the peak must use magnitudes and
             // both channels. Trimmed it is 0.4, while the noise stays under 0.7 * 0.5 = 0.35.
             r = i == 5000 ? -0.8f : noise (generator);
         });
    EXPECT_NEAR (engine->getLoudness().getInputPeakDb(), dB (0.4), 1e-5f);

    // Silence has to give finite resting values: -120 for the levels, 0 for the ratio, and a
    // correlation of 1, as for mono.
    auto quiet = makeMeteringEngine();
    run (*quiet, 1.0, [] (int, float& l, float& r) { l = r = 0.0f; });
    EXPECT_EQ (quiet->getLoudness().getInputPeakDb(), -120.0f);
    EXPECT_EQ (quiet->getLoudness().getIntegratedLufs(), -120.0f);
    EXPECT_EQ (quiet->getLoudness().getPlrDb(), 0.0f);
    EXPECT_EQ (quiet->getLowEndMeter().getCorrelation(), 1.0f);
    EXPECT_EQ (quiet->getLowEndMeter().getSideDb(), -120.0f);
    EXPECT_EQ (quiet->getToneAnalyser().getToneSeconds(), 0.0);
}

TEST_F (MeasurementsTest, peakToLoudnessFollowsEachBlockEnd)
{
    auto engine = makeMeteringEngine();
    // 19200 samples are 400 ms at 48 kHz. The loudness and the ratio move on only at the end of
    // such a block, so the calls below are cut to its length.
    const int block = engine->getLoudness().getBlockLength();
    ASSERT_EQ (block, 19200);
    std::vector<float> left (static_cast<size_t> (block)), right (static_cast<size_t> (block));
    // `start` is the stream position of the buffer's first sample, which keeps the sine's phase
    // running from block to block.
    const auto fill = [&] (int from, int to, int start)
    {
        for (int i = from; i < to; ++i)
            left[static_cast<size_t> (i)] = right[static_cast<size_t> (i)] =
                0.1f * static_cast<float> (std::sin (twoPi * 1000.0 * (start + i) / 48000.0));
    };

    for (int b = 0; b < 2; ++b)
    {
        fill (0, block, b * block);
        engine->process (left.data(), right.data(), block);
    }
    // The peak is -20 dBFS and the meter reads a stereo 1 kHz sine 0.26 LU below its peak level.
    EXPECT_NEAR (engine->getLoudness().getIntegratedLufs(), -20.26f, 0.02f);
    const float before = engine->getLoudness().getPlrDb();
    EXPECT_FLOAT_EQ (before, engine->getLoudness().getInputPeakDb() - engine->getLoudness().getIntegratedLufs());

    // A spike raises the input peak at once and the ratio only when its block is complete.
    fill (0, block, 2 * block);
    left[100] = 0.9f;
    // 1000 samples include the spike but leave the third block open, so the peak moves and the
    // ratio does not. The next call supplies the other 18200.
    engine->process (left.data(), right.data(), 1000);
    EXPECT_NEAR (engine->getLoudness().getInputPeakDb(), dB (0.9), 1e-5f);
    EXPECT_EQ (engine->getLoudness().getPlrDb(), before);
    engine->process (left.data() + 1000, right.data() + 1000, block - 1000);
    EXPECT_FLOAT_EQ (engine->getLoudness().getPlrDb(),
                     engine->getLoudness().getInputPeakDb() - engine->getLoudness().getIntegratedLufs());
    // The peak goes from -20 to about -0.9 dB, 19 dB up, while one sample in 19200 hardly moves
    // the loudness.
    EXPECT_GT (engine->getLoudness().getPlrDb(), before + 15.0f);
}

//==============================================================================
TEST_F (MeasurementsTest, lowEndCorrelationAndSideLevel)
{
    const struct
    {
        const char* name;
        std::function<float (double phase)> right; ///< of the left channel's phase
        float correlation, correlationTolerance;
        // The side level is relative to the mid. With the right channel at half, side to mid is (1
        // - 0.5) / (1 + 0.5), a third or -9.542 dB; in quadrature both carry equal energy, which
        // gives 0 dB.
        float sideDb, sideTolerance;
    } cases[]{
        // Only the 1e-15 floor keeps the side level of identical channels finite, and the mid of opposite ones.
        {"identical", [] (double p) { return static_cast<float> (0.3 * std::sin (p)); }, 1.0f, 1e-6f, -175.0f, 25.0f},
        {"opposite", [] (double p) { return static_cast<float> (-0.3 * std::sin (p)); }, -1.0f, 1e-6f, 175.0f, 25.0f},
        {"right at half", [] (double p) { return static_cast<float> (0.15 * std::sin (p)); }, 1.0f, 1e-5f, -9.542f,
         0.01f},
        {"quadrature", [] (double p) { return static_cast<float> (0.3 * std::cos (p)); }, 0.0f, 0.05f, 0.0f, 0.5f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto e = makeMeteringEngine();
        // Half a second at 60 Hz is 30 whole periods, over which the product of sine and cosine
        // averages to zero.
        run (*e, 0.5,
             [&] (int i, float& l, float& r)
             {
                 const double phase = twoPi * 60.0 * i / 48000.0;
                 l = static_cast<float> (0.3 * std::sin (phase));
                 r = c.right (phase);
             });
        EXPECT_NEAR (e->getLowEndMeter().getCorrelation(), c.correlation, c.correlationTolerance);
        EXPECT_NEAR (e->getLowEndMeter().getSideDb(), c.sideDb, c.sideTolerance);
    }
}

//==============================================================================
TEST_F (MeasurementsTest, harshFiguresFromTheEventCounts)
{
    const struct
    {
        double events[3];
        double heardSeconds;
        // Events of the three bands together over the heard minutes: 2 + 2 + 1 in 30 s are 10 per
        // minute. After only 0.9 s the rate stays 0 although the frequency is already reported.
        float perMinute;
        // The band with the highest count, at 2500, 3400 or 4600 Hz. On a tie the lower one wins,
        // as {2, 2, 1} and {0, 3, 3} show; without events it is 0.
        float hz;
    } cases[]{
        {{0, 0, 0}, 30.0, 0.0f, 0.0f},     {{2, 2, 1}, 30.0, 10.0f, 2500.0f}, {{0, 3, 3}, 60.0, 6.0f, 3400.0f},
        {{1, 0, 4}, 120.0, 2.5f, 4600.0f}, {{5, 0, 0}, 0.9, 0.0f, 2500.0f},
    };

    for (const auto& c : cases)
    {
        auto e = makeMeteringEngine();
        for (int band = 0; band < 3; ++band)
            mz48::EngineTestPeer::setHarshEvents (*e, band, c.events[band]);
        mz48::EngineTestPeer::setHeardSeconds (*e, c.heardSeconds);

        std::vector<float> silence (32);
        // The injected counts reach the report only through process, so one short call is needed.
        e->process (silence.data(), silence.data(), 32); // silence is not heard and counts no event
        EXPECT_FLOAT_EQ (e->getReport().harshPerMinute, c.perMinute);
        EXPECT_EQ (e->getReport().harshHz, c.hz);
    }
}

TEST_F (MeasurementsTest, harshBurstsCountOnceEach)
{
    // A 200 Hz bed faded in over 100 ms, so that the DE-HARSH baselines start low, and loud
    // 3400 Hz bursts, which reach the two neighbouring bands too.
    const struct
    {
        const char* name;
        std::vector<double> burstStarts;
        double burstSeconds;
        // A burst counts once however long it lasts, so 1 s gives one event per band. The
        // three-way tie reports 2500 Hz, and {1, 2, 2} reports 3400.
        double events[3];
        float hz;
    } cases[]{
        {"one long burst, once per band", {1.0}, 1.0, {1, 1, 1}, 2500.0f},
        {"two bursts", {1.0, 2.5}, 0.3, {1, 2, 2}, 3400.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto e = makeMeteringEngine();
        run (*e, 4.0,
             [&] (int i, float& l, float& r)
             {
                 const double t = i / 48000.0;
                 // Half a period of a 5 Hz cosine: the factor rises smoothly from 0 at t = 0 to 1
                 // at t = 0.1, where the constant 1 takes over without a jump.
                 const double fade = t < 0.1 ? 0.5 - 0.5 * std::cos (twoPi * 5.0 * t) : 1.0;
                 double x = fade * 0.3 * std::sin (twoPi * 200.0 * t);
                 for (const double start : c.burstStarts)
                     if (t >= start && t < start + c.burstSeconds)
                         x += 0.3 * std::sin (twoPi * 3400.0 * t);
                 l = r = static_cast<float> (x);
             });

        double total = 0.0;
        for (int band = 0; band < 3; ++band)
        {
            EXPECT_EQ (e->getDeHarsh().getHarshEvents (band), c.events[band]) << band;
            total += e->getDeHarsh().getHarshEvents (band);
        }
        EXPECT_EQ (e->getReport().harshHz, c.hz);
        EXPECT_NEAR (e->getHeardSeconds(), 3.9, 0.03) << "heard from the first 100 ms learner block on";
        // Taken from the engine's own heard time, not the 4 s fed: three events in about 3.9 s
        // make roughly 46 per minute.
        EXPECT_FLOAT_EQ (e->getReport().harshPerMinute, static_cast<float> (total / (e->getHeardSeconds() / 60.0)));
    }
}

//==============================================================================
