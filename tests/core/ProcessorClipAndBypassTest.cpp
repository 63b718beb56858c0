// The soft clips' ceiling, and bypass and compare with their ramps.

#include "ProcessorTestSupport.h"

#include <cmath>

using namespace processortest;
using testsignals::noise;
using testsignals::sine;

// The parameter pairs a "bounceFor" value with the linear peak the output must then stay under.
// SetUp makes a new processor for each pair, so no state carries over between them.
class CeilingTest : public ProcessorTest, public ::testing::WithParamInterface<std::pair<float, float>>
{
};

TEST_P (CeilingTest, outputStaysUnderTheCeilingOfTheBounceTarget)
{
    const auto [bounceFor, ceiling] = GetParam();
    prepare (48000.0, 512);
    setParameter ("bounceFor", bounceFor);

    // A mix driven 12 dB over full scale, with a square wave for the worst inter-sample peaks.
    const auto left = noise (48000, 4.0f, 4);
    // Each half wave lasts 24 samples, so a period of 48 gives 1 kHz at 48 kHz. Samples 0 to 23
    // are +4 and 24 to 47 are -4, and 4.0 is 12 dB over full scale.
    Signal right (left.size());
    for (size_t i = 0; i < right.size(); ++i)
        right[i] = (i / 24) % 2 == 0 ? 4.0f : -4.0f;

    const auto [outLeft, outRight] = run (left, right, 512);
    float peak = 0.0f;
    // The first 50 ms are left out, so the peak is that of the running signal on either channel.
    for (size_t i = 2400; i < outLeft.size(); ++i)
        peak = std::max ({peak, std::abs (outLeft[i]), std::abs (outRight[i])});

    EXPECT_LE (peak, ceiling);
    // Without a lower bound, silence or a far too quiet output would pass. For the ceiling 0.881
    // the peak must lie above 0.837.
    EXPECT_GT (peak, ceiling * 0.95f);
}

// In decibels the two ceilings are -1.1 dB for "bounceFor" 0 and -0.5 dB for 1.
INSTANTIATE_TEST_SUITE_P (Processor, CeilingTest,
                          ::testing::Values (std::pair{0.0f, 0.88104887f}, std::pair{1.0f, 0.94406088f}));

TEST_F (ProcessorTest, samplesUnderTheBaseRateKneePassTheLastClip)
{
    const auto pair = nolq::ceilingPairFor (false);
    EXPECT_NEAR (pair.ceiling, 0.881049f, 1.0e-6f);
    // The knee is 10^(-2.6 / 20), so the clip bends over the 1.5 dB below its ceiling. The other
    // pair has only 0.2 dB, from -0.7 to -0.5 dB.
    EXPECT_NEAR (pair.knee, 0.741310f, 1.0e-6f);
    const auto mastering = nolq::ceilingPairFor (true);
    EXPECT_NEAR (mastering.ceiling, 0.944061f, 1.0e-6f);
    EXPECT_NEAR (mastering.knee, 0.922571f, 1.0e-6f);

    // With "finish" at 0 the chain is transparent: a quiet sine goes through both clips
    // unchanged but for the oversampler's filtering.
    prepare (48000.0, 512);
    setParameter ("finish", 0.0f);
    // A peak of 0.25 lies far below both knees, so neither clip may bend it.
    const auto in = sine (24000, 1000.0, 48000.0, 0.25f);
    const auto [out, unused] = run (in, in, 512);
    float peak = 0.0f;
    for (size_t i = 4800; i < out.size(); ++i)
        peak = std::max (peak, std::abs (out[i]));
    EXPECT_NEAR (peak, 0.25f, 0.01f);
}

class BypassTest : public ProcessorTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (BypassTest, rampsOver25msToTheTrimmedInputDelayedByTheLatency)
{
    const bool useCompare = GetParam();
    const double rate = 48000.0;
    const int block = 480;
    const auto left = noise (9600, 0.4f, 5), right = noise (9600, 0.4f, 6);

    // The processed output alone, for reference.
    prepare (rate, block);
    setParameter ("inTrim", -12.0f);
    const auto wet = run (left, right, block);

    // The second run needs a new processor, because filter and gain states left by the reference
    // run would make the two differ before the switch.
    processor = std::make_unique<MZ48AudioProcessor>();
    setParameter ("inTrim", -12.0f);
    prepare (rate, block);
    const int latency = processor->getLatencySamples();
    const float gain = std::pow (10.0f, -12.0f / 20.0f);

    // 4800 is ten whole blocks of 480, so cutting the signal here leaves the same block boundaries
    // as in the uncut reference run.
    const size_t switchAt = 4800;
    Signal outLeft;
    {
        const Signal firstLeft (left.begin(), left.begin() + switchAt),
            firstRight (right.begin(), right.begin() + switchAt);
        outLeft = run (firstLeft, firstRight, block).first;
        // Compare is a flag on the processor and bypass is a parameter, but both must give the
        // same ramp and the same dry signal.
        if (useCompare)
            processor->compareOn = true;
        else
            setParameter ("bypass", 1.0f);
        const Signal restLeft (left.begin() + switchAt, left.end()), restRight (right.begin() + switchAt, right.end());
        const auto rest = run (restLeft, restRight, block).first;
        outLeft.insert (outLeft.end(), rest.begin(), rest.end());
    }

    // 25 ms at 48 kHz are 1200 samples.
    const size_t rampLength = 1200;
    float lastMix = 0.0f;
    for (size_t i = 0; i < outLeft.size(); ++i)
    {
        // The first samples have no delayed input yet, so the dry signal is zero until the latency
        // has passed.
        const float dry = i >= static_cast<size_t> (latency) ? gain * left[i - static_cast<size_t> (latency)] : 0.0f;
        if (i < switchAt)
        {
            ASSERT_NEAR (outLeft[i], wet.first[i], 1.0e-6f) << i;
        }
        else if (i >= switchAt + rampLength)
        {
            ASSERT_NEAR (outLeft[i], dry, 1.0e-6f) << i;
        }
        else if (std::abs (dry - wet.first[i]) > 0.02f)
        {
            // out = wet + mix * (dry - wet): the mix rises linearly over the 25 ms.
            const float mix = (outLeft[i] - wet.first[i]) / (dry - wet.first[i]);
            // The + 1 means the first sample after the switch already has a mix of 1/1200, and the
            // last one of the ramp reaches 1. Solving for the mix divides by dry - wet, hence the
            // floor of 0.02: an error of 1e-6 in a sample then grows to no more than 5e-5 in the
            // mix.
            const float expected = static_cast<float> (i - switchAt + 1) / rampLength;
            ASSERT_NEAR (mix, expected, 2.0e-3f) << i;
            ASSERT_GE (mix, lastMix - 2.0e-3f);
            lastMix = mix;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Processor, BypassTest, ::testing::Values (false, true));
