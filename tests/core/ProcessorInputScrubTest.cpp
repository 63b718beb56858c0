// What the processor does with non-finite or absurd input samples.

#include "ProcessorTestSupport.h"

#include <cmath>
#include <limits>
#include <random>

using namespace processortest;
using testsignals::noise;
using testsignals::sine;

// The same sine runs twice, once clean and once with three bad samples, each time through a new
// processor. The output must stay finite throughout and end at the clean level.
TEST_F (ProcessorTest, recoversFromNonFiniteInput)
{
    const auto clean = sine (512 * 40, 440.0, 48000.0, 0.3f);
    prepare (48000.0, 512);
    const auto reference = run (clean, clean, 512);

    auto left = clean, right = clean;
    // The bad samples sit next to each other inside the tenth block (samples 4608 to 5119) and
    // touch both channels, with NaN and both infinities among them.
    left[5000] = std::numeric_limits<float>::quiet_NaN();
    right[5001] = std::numeric_limits<float>::infinity();
    left[5002] = -std::numeric_limits<float>::infinity();

    processor = std::make_unique<MZ48AudioProcessor>();
    prepare (48000.0, 512);
    const auto [outLeft, outRight] = run (left, right, 512);

    // Every sample is checked, not just the end, since a NaN that gets into a recursive filter or
    // a running gain stays there.
    for (size_t i = 0; i < outLeft.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (outLeft[i])) << i;
        ASSERT_TRUE (std::isfinite (outRight[i])) << i;
    }

    // The last 100 ms carry the sine again on both channels, as without the bad samples.
    const auto peakOfLast = [] (const Signal& s)
    {
        // The window starts at sample 15680 of 20480, more than 200 ms after the bad samples.
        float peak = 0.0f;
        for (size_t i = s.size() - 4800; i < s.size(); ++i)
            peak = std::max (peak, std::abs (s[i]));
        return peak;
    };
    // The reference must be audible itself, or two silent outputs would count as equal.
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
        // The signal lasts 2.5 s with the spike at 0.5 s. The level is measured from 1.5 s to the
        // end, which leaves 1 s to recover. At 48 kHz these are samples 24000 and 72000 of 120000.
        const auto clean = sine (n, 440.0, rate, 0.3f);
        processor = std::make_unique<MZ48AudioProcessor>();
        prepare (rate, 512);
        const auto reference = run (clean, clean, 512);

        auto left = clean;
        const auto at = static_cast<size_t> (0.5 * rate);
        // 1e30 is finite, so a test for NaN and infinity alone lets it through, yet its square
        // overflows a float.
        left[at] = 1.0e30f;
        processor = std::make_unique<MZ48AudioProcessor>();
        prepare (rate, 512);
        // Only the left channel gets the spike. The right one is fed the clean sine and is
        // measured as well, so that damage spreading across the channels shows.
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
        // The tolerance below is relative, so it means something only if the clean level is well
        // above zero. A sine of peak 0.3 has an RMS of 0.212 before processing.
        ASSERT_GT (expected, 0.1);
        EXPECT_NEAR (rmsFrom (outLeft, 1.5), expected, 0.01 * expected);
        EXPECT_NEAR (rmsFrom (outRight, 1.5), rmsFrom (reference.second, 1.5), 0.01 * expected);
        // A peak of 0.3 is -10.46 dB, so a reading under -10 dB shows that the spike was not
        // counted.
        EXPECT_LT (processor->getEngine().getLoudness().getInputPeakDb(), -10.0f);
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
    // The flags match the samples by index, so both lists must change together. The bound itself
    // is kept: 1.0e6f passes, while 1.0000001e6f, a float just above it, becomes zero. The
    // smallest denormal is kept too.
    const bool kept[] = {true, true, true, true, true, true, true, false, false, false, false, false, false, true};
    const int count = static_cast<int> (std::size (samples));
    juce::AudioBuffer<float> buffer (2, count);
    for (int i = 0; i < count; ++i)
    {
        buffer.setSample (0, i, samples[i]);
        // The right channel carries the negated value, so each magnitude is tried with both signs.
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
    // A denormal is finite and must come through unchanged, not be flushed to zero.
    buffer.setSample (1, 3, std::numeric_limits<float>::denorm_min());
    MZ48AudioProcessor::scrubNonFinite (buffer, 2, 4);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 1), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 2), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 3), std::numeric_limits<float>::denorm_min());
}
