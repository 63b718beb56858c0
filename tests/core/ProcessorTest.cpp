#include "core/MZ48AudioProcessor.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
using testsignals::noise;
using testsignals::sine;

using Signal = std::vector<float>;

/** Counts the latency changes a host would be told about. */
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }
    int latencyChanges = 0;
};

class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override { processor = std::make_unique<MZ48AudioProcessor>(); }

    void prepare (double rate = 48000.0, int block = 512)
    {
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
    }

    void setParameter (const char* id, float plainValue)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (processor->parameters.getParameterRange (id).convertTo0to1 (plainValue));
    }

    /** Runs left/right through the processor in blocks; returns both output channels. */
    std::pair<Signal, Signal> run (const Signal& left, const Signal& right, int block)
    {
        Signal outLeft (left.size()), outRight (right.size());
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (size_t offset = 0; offset < left.size(); offset += static_cast<size_t> (block))
        {
            const int n = static_cast<int> (std::min (left.size() - offset, static_cast<size_t> (block)));
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, left.data() + offset, n);
            buffer.copyFrom (1, 0, right.data() + offset, n);
            processor->processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), n, outLeft.begin() + static_cast<long> (offset));
            std::copy_n (buffer.getReadPointer (1), n, outRight.begin() + static_cast<long> (offset));
        }
        return { outLeft, outRight };
    }

    std::unique_ptr<MZ48AudioProcessor> processor;
};
} // namespace

TEST_F (ProcessorTest, chunkSizeFollowsTheHostBlockWithAFloorOf32)
{
    const std::pair<int, int> cases[] = { { 16, 32 }, { 32, 32 }, { 33, 33 }, { 512, 512 }, { 4096, 4096 } };
    for (const auto& [block, expected] : cases)
    {
        prepare (48000.0, block);
        EXPECT_EQ (processor->getChunkSize(), expected) << block;
        EXPECT_EQ (processor->getWorkBuffer().getNumSamples(), expected);
        EXPECT_EQ (processor->getWorkBuffer().getNumChannels(), 2);
    }
}

TEST_F (ProcessorTest, oversamplesFourTimesUpTo60kHzAndTwiceAbove)
{
    const std::pair<double, size_t> cases[] = { { 44100.0, 4 }, { 60000.0, 4 }, { 60001.0, 2 }, { 96000.0, 2 } };
    for (const auto& [rate, factor] : cases)
    {
        prepare (rate, 512);
        ASSERT_NE (processor->getSoftClipper().getOversampler(), nullptr);
        EXPECT_EQ (processor->getSoftClipper().getOversampler()->getOversamplingFactor(), factor) << rate;
    }
}

TEST_F (ProcessorTest, reportsTheLatencyOnlyWhenItChanges)
{
    LatencyListener listener;
    processor->addListener (&listener);

    prepare (48000.0, 512);
    const int latency = processor->getLatencySamples();
    EXPECT_EQ (latency, juce::roundToInt (processor->getSoftClipper().getOversampler()->getLatencyInSamples()) + 48);
    EXPECT_EQ (processor->getDryPath().getDelayLength(), latency);
    EXPECT_EQ (listener.latencyChanges, 1);

    prepare (48000.0, 512);
    EXPECT_EQ (listener.latencyChanges, 1);
    EXPECT_EQ (processor->getLatencySamples(), latency);

    prepare (96000.0, 512);
    EXPECT_EQ (listener.latencyChanges, 2);
    EXPECT_EQ (processor->getLatencySamples(), juce::roundToInt (processor->getSoftClipper().getOversampler()->getLatencyInSamples()) + 96);

    processor->removeListener (&listener);
}

TEST_F (ProcessorTest, acceptsMatchingMonoOrStereoBusesOnly)
{
    using Set = juce::AudioChannelSet;
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = { { Set::mono(), Set::mono(), true },
                  { Set::stereo(), Set::stereo(), true },
                  { Set::mono(), Set::stereo(), false },
                  { Set::stereo(), Set::mono(), false },
                  { Set::create5point1(), Set::create5point1(), false },
                  { Set::disabled(), Set::disabled(), false } };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (ProcessorTest, passesAudioUntouchedUntilPrepared)
{
    const auto in = noise (700, 0.5f, 1);
    const auto [left, right] = run (in, in, 700);
    EXPECT_EQ (left, in);
    EXPECT_EQ (right, in);
}

TEST_F (ProcessorTest, aLongBlockIsCutIntoChunksWithTheSameResult)
{
    // One block of 1100 samples with 512-sample chunks runs 512, 512 and 76; the result
    // must be the one of small blocks, with every sample processed.
    prepare (48000.0, 512);
    const auto left = noise (1100, 0.3f, 2), right = noise (1100, 0.3f, 3);
    const auto whole = run (left, right, 1100);

    processor = std::make_unique<MZ48AudioProcessor>();
    prepare (48000.0, 512);
    const auto pieces = run (left, right, 100);

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR (whole.first[i], pieces.first[i], 1.0e-6f) << i;
        ASSERT_NEAR (whole.second[i], pieces.second[i], 1.0e-6f) << i;
    }
    EXPECT_NEAR (processor->getEngine().seconds, 1100.0 / 48000.0, 1.0e-9);
}

TEST_F (ProcessorTest, clearsTheChannelsBeyondTheInput)
{
    prepare (48000.0, 256);
    juce::AudioBuffer<float> buffer (4, 256);
    for (int c = 0; c < 4; ++c)
        buffer.copyFrom (c, 0, noise (256, 0.5f, static_cast<unsigned> (10 + c)).data(), 256);

    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    for (int c = 2; c < 4; ++c)
        EXPECT_EQ (buffer.getMagnitude (c, 0, 256), 0.0f) << c;
}

TEST_F (ProcessorTest, monoInputComesOutMono)
{
    processor->setPlayConfigDetails (1, 1, 48000.0, 512);
    prepare (48000.0, 512);
    juce::AudioBuffer<float> buffer (1, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        buffer.copyFrom (0, 0, sine (512, 440.0, 48000.0, 0.5f).data(), 512);
        processor->processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
    }
    EXPECT_GT (peak, 0.1f);
}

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
    Signal right (left.size());
    for (size_t i = 0; i < right.size(); ++i)
        right[i] = (i / 24) % 2 == 0 ? 4.0f : -4.0f;

    const auto [outLeft, outRight] = run (left, right, 512);
    float peak = 0.0f;
    for (size_t i = 2400; i < outLeft.size(); ++i)
        peak = std::max ({ peak, std::abs (outLeft[i]), std::abs (outRight[i]) });

    EXPECT_LE (peak, ceiling);
    EXPECT_GT (peak, ceiling * 0.95f);
}

INSTANTIATE_TEST_SUITE_P (Processor, CeilingTest,
                          ::testing::Values (std::pair { 0.0f, 0.88104887f }, std::pair { 1.0f, 0.94406088f }));

TEST_F (ProcessorTest, samplesUnderTheBaseRateKneePassTheLastClip)
{
    const auto pair = nolq::ceilingPairFor (false);
    EXPECT_NEAR (pair.ceiling, 0.881049f, 1.0e-6f);
    EXPECT_NEAR (pair.knee, 0.741310f, 1.0e-6f);
    const auto mastering = nolq::ceilingPairFor (true);
    EXPECT_NEAR (mastering.ceiling, 0.944061f, 1.0e-6f);
    EXPECT_NEAR (mastering.knee, 0.922571f, 1.0e-6f);

    // With "finish" at 0 the chain is transparent: a quiet sine goes through both clips
    // unchanged but for the oversampler's filtering.
    prepare (48000.0, 512);
    setParameter ("finish", 0.0f);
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

    processor = std::make_unique<MZ48AudioProcessor>();
    setParameter ("inTrim", -12.0f);
    prepare (rate, block);
    const int latency = processor->getLatencySamples();
    const float gain = std::pow (10.0f, -12.0f / 20.0f);

    const size_t switchAt = 4800;
    Signal outLeft;
    {
        const Signal firstLeft (left.begin(), left.begin() + switchAt), firstRight (right.begin(), right.begin() + switchAt);
        outLeft = run (firstLeft, firstRight, block).first;
        if (useCompare)
            processor->compareOn = true;
        else
            setParameter ("bypass", 1.0f);
        const Signal restLeft (left.begin() + switchAt, left.end()), restRight (right.begin() + switchAt, right.end());
        const auto rest = run (restLeft, restRight, block).first;
        outLeft.insert (outLeft.end(), rest.begin(), rest.end());
    }

    const size_t rampLength = 1200;
    float lastMix = 0.0f;
    for (size_t i = 0; i < outLeft.size(); ++i)
    {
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
            const float expected = static_cast<float> (i - switchAt + 1) / rampLength;
            ASSERT_NEAR (mix, expected, 2.0e-3f) << i;
            ASSERT_GE (mix, lastMix - 2.0e-3f);
            lastMix = mix;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Processor, BypassTest, ::testing::Values (false, true));

TEST_F (ProcessorTest, recoversFromNonFiniteInput)
{
    const auto clean = sine (512 * 40, 440.0, 48000.0, 0.3f);
    prepare (48000.0, 512);
    const auto reference = run (clean, clean, 512);

    auto left = clean, right = clean;
    left[5000] = std::numeric_limits<float>::quiet_NaN();
    right[5001] = std::numeric_limits<float>::infinity();
    left[5002] = -std::numeric_limits<float>::infinity();

    processor = std::make_unique<MZ48AudioProcessor>();
    prepare (48000.0, 512);
    const auto [outLeft, outRight] = run (left, right, 512);

    for (size_t i = 0; i < outLeft.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (outLeft[i])) << i;
        ASSERT_TRUE (std::isfinite (outRight[i])) << i;
    }

    // The last 100 ms carry the sine again on both channels, as without the bad samples.
    const auto peakOfLast = [] (const Signal& s) {
        float peak = 0.0f;
        for (size_t i = s.size() - 4800; i < s.size(); ++i)
            peak = std::max (peak, std::abs (s[i]));
        return peak;
    };
    EXPECT_GT (peakOfLast (reference.first), 0.1f);
    EXPECT_NEAR (peakOfLast (outLeft), peakOfLast (reference.first), 0.01f);
    EXPECT_NEAR (peakOfLast (outRight), peakOfLast (reference.second), 0.01f);
}

TEST_F (ProcessorTest, oneHugeFiniteSampleDoesNotSilenceTheOutput)
{
    // An upstream plug-in gone wrong: one sample of 1e30 in a sine. Within 1 s the sine comes
    // back at the level of a clean run, and the input peak is the sine's.
    for (const double rate : {48000.0, 192000.0})
    {
        SCOPED_TRACE (rate);
        const int n = static_cast<int> (2.5 * rate);
        const auto clean = sine (n, 440.0, rate, 0.3f);
        processor = std::make_unique<MZ48AudioProcessor>();
        prepare (rate, 512);
        const auto reference = run (clean, clean, 512);

        auto left = clean;
        const auto at = static_cast<size_t> (0.5 * rate);
        left[at] = 1.0e30f;
        processor = std::make_unique<MZ48AudioProcessor>();
        prepare (rate, 512);
        const auto [outLeft, outRight] = run (left, clean, 512);

        const auto rmsFrom = [rate] (const Signal& s, double seconds)
        {
            double sum = 0.0;
            const auto from = static_cast<size_t> (seconds * rate);
            for (size_t i = from; i < s.size(); ++i)
                sum += static_cast<double> (s[i]) * s[i];
            return std::sqrt (sum / static_cast<double> (s.size() - from));
        };
        const double expected = rmsFrom (reference.first, 1.5);
        ASSERT_GT (expected, 0.1);
        EXPECT_NEAR (rmsFrom (outLeft, 1.5), expected, 0.01 * expected);
        EXPECT_NEAR (rmsFrom (outRight, 1.5), rmsFrom (reference.second, 1.5), 0.01 * expected);
        EXPECT_LT (processor->getEngine().inputPeakDb, -10.0f);
        EXPECT_LT (processor->inputPeak.load(), 0.31f);
    }
}

TEST_F (ProcessorTest, theInputBoundLeavesEverySaneSampleAlone)
{
    // +120 dBFS is far beyond any mix; up to it every sample passes exactly.
    const float samples[] = {0.0f,
                             -0.5f,
                             1.0f,
                             100.0f,
                             -1.0e5f,
                             1.0e6f,
                             -1.0e6f,
                             1.0000001e6f,
                             -2.0e6f,
                             1.0e30f,
                             std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::denorm_min()};
    const bool kept[] = {true, true, true, true, true, true, true, false, false, false, false, false, false, true};
    const int count = static_cast<int> (std::size (samples));
    juce::AudioBuffer<float> buffer (2, count);
    for (int i = 0; i < count; ++i)
    {
        buffer.setSample (0, i, samples[i]);
        buffer.setSample (1, i, -samples[i]);
    }
    MZ48AudioProcessor::scrubInput (buffer, 2, count);
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (samples[i]);
        EXPECT_EQ (buffer.getSample (0, i), kept[i] ? samples[i] : 0.0f);
        EXPECT_EQ (buffer.getSample (1, i), kept[i] ? -samples[i] : 0.0f);
    }
}

TEST_F (ProcessorTest, scrubsNonFiniteSamples)
{
    juce::AudioBuffer<float> buffer (2, 4);
    buffer.clear();
    buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (0, 1, -std::numeric_limits<float>::infinity());
    buffer.setSample (1, 2, 0.5f);
    buffer.setSample (1, 3, std::numeric_limits<float>::denorm_min());
    MZ48AudioProcessor::scrubNonFinite (buffer, 2, 4);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 1), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 2), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 3), std::numeric_limits<float>::denorm_min());
}

TEST_F (ProcessorTest, emptyBlocksAreLeftAloneAndNotTimed)
{
    prepare (48000.0, 512);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->getStartupTrace()->blockCount.load(), 0);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    processor->processBlock (block, midi);
    EXPECT_EQ (processor->getStartupTrace()->blockCount.load(), 1);
    EXPECT_GT (processor->getStartupTrace()->blockBudgetMs.load(), 1.33f);
    EXPECT_LT (processor->getStartupTrace()->blockBudgetMs.load(), 1.34f);
}

TEST_F (ProcessorTest, listenModesMapOntoTheEngine)
{
    prepare (48000.0, 512);
    const int expected[] = { 0, 2, 1, 0, 0 };
    for (int mode = 0; mode < 5; ++mode)
    {
        processor->listenMode = mode;
        run (Signal (512, 0.0f), Signal (512, 0.0f), 512);
        EXPECT_EQ (processor->getEngine().listenSelect, expected[mode]) << mode;
    }
}

TEST_F (ProcessorTest, lockRequestWhileWaitingIsConsumed)
{
    prepare (48000.0, 512);
    processor->lockLearningRequest = true;
    run (Signal (512, 0.0f), Signal (512, 0.0f), 512);
    EXPECT_FALSE (processor->lockLearningRequest.load());
    EXPECT_EQ (processor->learnState.load(), 0);
}
