// The processor's lifecycle and the shape of a block: chunk size, oversampler, latency, buses,
// chunks, channels and the listen modes.

#include "ProcessorTestSupport.h"

#include <cmath>

using namespace processortest;
using testsignals::noise;
using testsignals::sine;

TEST_F (ProcessorTest, chunkSizeFollowsTheHostBlockWithAFloorOf32)
{
    // 16 is raised to the floor, and 33 shows that sizes above it are taken as they are, without
    // rounding to a power of two.
    const std::pair<int, int> cases[] = {{16, 32}, {32, 32}, {33, 33}, {512, 512}, {4096, 4096}};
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
    // 60000 and 60001 sit on either side of the limit, which itself still belongs to the factor of
    // four.
    const std::pair<double, size_t> cases[] = {{44100.0, 4}, {60000.0, 4}, {60001.0, 2}, {96000.0, 2}};
    for (const auto& [rate, factor] : cases)
    {
        prepare (rate, 512);
        // This has to be an ASSERT, because the next line dereferences the pointer.
        ASSERT_NE (processor->getSoftClipper().getOversampler(), nullptr);
        EXPECT_EQ (processor->getSoftClipper().getOversampler()->getOversamplingFactor(), factor) << rate;
    }
}

TEST_F (ProcessorTest, reportsTheLatencyOnlyWhenItChanges)
{
    LatencyListener listener;
    processor->addListener (&listener);

    prepare (48000.0, 512);
    // The sum is checked against the oversampler's own figure, rounded to whole samples, so it
    // holds for whatever filter the oversampler uses. The rest is 48 + 29 = 77 samples.
    const int latency = processor->getLatencySamples();
    // The oversampler, the guard's lookahead, and the true-peak ceiling's 6 + 24 - 1 samples.
    EXPECT_EQ (latency,
               juce::roundToInt (processor->getSoftClipper().getOversampler()->getLatencyInSamples()) + 48 + 29);
    // The dry path must be delayed by exactly the reported latency, or bypass would shift the
    // sound in time.
    EXPECT_EQ (processor->getDryPath().getDelayLength(), latency);
    EXPECT_EQ (listener.latencyChanges, 1);

    // Preparing again with the same settings gives the same latency, so the host must not be told
    // a second time.
    prepare (48000.0, 512);
    EXPECT_EQ (listener.latencyChanges, 1);
    EXPECT_EQ (processor->getLatencySamples(), latency);

    prepare (96000.0, 512);
    EXPECT_EQ (listener.latencyChanges, 2);
    // The fixed parts grow with the rate: at 96 kHz the lookahead is 96 samples and the ceiling
    // takes 12 + 48 - 1 = 59.
    EXPECT_EQ (processor->getLatencySamples(),
               juce::roundToInt (processor->getSoftClipper().getOversampler()->getLatencyInSamples()) + 96 + 12 + 48 -
                   1);

    // The listener is a local and the processor outlives it, so it must be removed before the test
    // returns.
    processor->removeListener (&listener);
}

TEST_F (ProcessorTest, acceptsMatchingMonoOrStereoBusesOnly)
{
    using Set = juce::AudioChannelSet;
    // Equal input and output are not enough: 5.1 and disabled buses match on both sides and are
    // still refused.
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {{Set::mono(), Set::mono(), true},
                 {Set::stereo(), Set::stereo(), true},
                 {Set::mono(), Set::stereo(), false},
                 {Set::stereo(), Set::mono(), false},
                 {Set::create5point1(), Set::create5point1(), false},
                 {Set::disabled(), Set::disabled(), false}};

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
    // Nothing has called prepare here, so the comparison below is exact, with no tolerance and no
    // delay.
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
    // Blocks of 100 each fit into one chunk, so this run is never cut and serves as the reference
    // for the long block.
    const auto pieces = run (left, right, 100);

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR (whole.first[i], pieces.first[i], 1.0e-6f) << i;
        ASSERT_NEAR (whole.second[i], pieces.second[i], 1.0e-6f) << i;
    }
    // The engine's clock counts each sample once, here 1100 / 48000 s, or about 22.9 ms over
    // eleven blocks.
    EXPECT_NEAR (processor->getEngine().getSeconds(), 1100.0 / 48000.0, 1.0e-9);
}

TEST_F (ProcessorTest, clearsTheChannelsBeyondTheInput)
{
    prepare (48000.0, 256);
    // The buffer has two channels more than the processor has inputs. All four are filled with
    // noise, so an extra channel left as it was would show.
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
    // The mono layout has to be set before prepare, so that the processor is prepared for one
    // channel.
    processor->setPlayConfigDetails (1, 1, 48000.0, 512);
    prepare (48000.0, 512);
    juce::AudioBuffer<float> buffer (1, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        // The sine starts at phase zero in each block and so jumps at the block edges. That does
        // no harm, as only the peak is read. The 20 blocks last about 213 ms, well past the
        // latency.
        buffer.copyFrom (0, 0, sine (512, 440.0, 48000.0, 0.5f).data(), 512);
        processor->processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
    }
    EXPECT_GT (peak, 0.1f);
}

TEST_F (ProcessorTest, emptyBlocksAreLeftAloneAndNotTimed)
{
    prepare (48000.0, 512);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    // A block without samples must not count as the first timed one, so the count moves only with
    // the block of 64 below.
    EXPECT_EQ (processor->getStartupTrace()->blockCount.load(), 0);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    processor->processBlock (block, midi);
    EXPECT_EQ (processor->getStartupTrace()->blockCount.load(), 1);
    // The budget is the playing time of the block received: 64 / 48000 s is 1.333 ms. Taken from
    // the prepared 512 samples it would be 10.67 ms.
    EXPECT_GT (processor->getStartupTrace()->blockBudgetMs.load(), 1.33f);
    EXPECT_LT (processor->getStartupTrace()->blockBudgetMs.load(), 1.34f);
}

TEST_F (ProcessorTest, listenModesMapOntoTheEngine)
{
    prepare (48000.0, 512);
    // A value out of the range of the modes plays the output.
    const mz48::ListenSelect expected[] = {mz48::selectOutput, mz48::selectLowEnd, mz48::selectDeHarshRemoval,
                                           mz48::selectOutput, mz48::selectOutput};
    for (int mode = 0; mode < 5; ++mode)
    {
        processor->listenMode = static_cast<mz48::ListenMode> (mode);
        // The mode takes effect when a block is processed, so one silent block has to run before
        // the engine is read.
        run (Signal (512, 0.0f), Signal (512, 0.0f), 512);
        EXPECT_EQ (processor->getEngine().listenSelect, expected[mode]) << mode;
    }
}

TEST_F (ProcessorTest, lockRequestWhileWaitingIsConsumed)
{
    prepare (48000.0, 512);
    // Only silence is played, so learning is still waiting when the request comes. The block must
    // clear the request and leave the state alone, or the lock would strike later, once learning
    // has begun.
    processor->lockLearningRequest = true;
    run (Signal (512, 0.0f), Signal (512, 0.0f), 512);
    EXPECT_FALSE (processor->lockLearningRequest.load());
    EXPECT_EQ (processor->learnState.load(), mz48::learnWaiting);
}
