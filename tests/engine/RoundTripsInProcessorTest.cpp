/*
 * Drives a whole MZ48AudioProcessor with repeatable noise to check when its after-streaming thread
 * runs, how a bounce is measured and when the round trip is heard. The play helper feeds the noise
 * and collects the output, and leadingZeros turns that output into a delay in samples. The
 * processor keeps its state from one play call to the next, so the steps within a test depend on
 * their order.
 */
#include "core/MZ48AudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
}

/** Runs the given number of blocks of noise through the processor; returns the output. */
juce::AudioBuffer<float> play (MZ48AudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> output (2, blocks * block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // The fixed seed is set anew in each call, so calls with the same block count feed identical
    // noise, and only the processor's state or mode can make their outputs differ.
    juce::Random random (42);
    for (int i = 0; i < blocks; ++i)
    {
        fillWithNoise (buffer, random);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, i * block, buffer, c, 0, block);
    }
    return output;
}

/** Samples before the first one that is not exactly 0 on either channel. */
int leadingZeros (const juce::AudioBuffer<float>& audio)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (audio.getSample (0, i) != 0.0f || audio.getSample (1, i) != 0.0f)
            return i;
    // Silence throughout gives the full length, 4096 for 8 blocks, which cannot be mistaken for
    // the expected 1008.
    return audio.getNumSamples();
}

TEST (AfterStreamingCheckInProcessor, PrepareToPlayStartsTheThreadAndASecondOneRestartsIt)
{
    MZ48AudioProcessor processor;
    EXPECT_FALSE (processor.getAfterStreamingCheck().isThreadRunning());

    processor.prepareToPlay (rate, block);
    EXPECT_TRUE (processor.getAfterStreamingCheck().isThreadRunning());

    processor.prepareToPlay (44100.0, block);
    EXPECT_TRUE (processor.getAfterStreamingCheck().isThreadRunning());
}

TEST (AfterStreamingCheckInProcessor, ABounceIsMeasuredInline)
{
    MZ48AudioProcessor processor;
    processor.prepareToPlay (rate, block);

    // Enough real-time audio first to fill part of the queue, which the bounce then discards.
    play (processor, 20);

    processor.setNonRealtime (true);
    // Integer division gives 144000 / 512 = 281 blocks, or 143872 samples, about 2.997 s. If the
    // 20 real-time blocks were counted too, the figure would be about 3.211 s.
    const int blocks = 3 * static_cast<int> (rate) / block;
    play (processor, blocks);

    EXPECT_FLOAT_EQ (processor.report.streamedSeconds.load(), static_cast<float> (blocks * block / rate));
    EXPECT_FLOAT_EQ (processor.getAfterStreamingCheck().streamedSeconds.load(),
                     processor.report.streamedSeconds.load());
}

TEST (AfterStreamingCheckInProcessor, DestroyingTheProcessorWithQueuedAudioStopsTheThread)
{
    auto processor = std::make_unique<MZ48AudioProcessor>();
    processor->prepareToPlay (rate, block);
    play (*processor, 3 * static_cast<int> (rate) / block);
    processor.reset(); // must not hang or crash while the thread has work queued
    SUCCEED();
}
TEST (ListenRoundTripInProcessor, EachEntryToListenModeThreeStartsTheTripClean)
{
    MZ48AudioProcessor processor;
    processor.prepareToPlay (rate, block);
    const int ringOffset = 976 + 32;

    play (processor, 40);
    processor.listenMode = mz48::listenAfterStreaming;
    EXPECT_EQ (leadingZeros (play (processor, 8)), ringOffset);

    // Leaving mode 3 keeps the trip as it is; coming back restarts it.
    processor.listenMode = mz48::listenNormal;
    EXPECT_EQ (leadingZeros (play (processor, 8)), 0);
    processor.listenMode = mz48::listenAfterStreaming;
    // Audio left in the trip from the earlier visit would come out ahead of the new noise and
    // shorten the run of exact zeros.
    EXPECT_EQ (leadingZeros (play (processor, 8)), ringOffset);
}

TEST (ListenRoundTripInProcessor, ABounceIsNeverHeardThroughTheTrip)
{
    MZ48AudioProcessor processor;
    processor.prepareToPlay (rate, block);
    play (processor, 40);

    processor.listenMode = mz48::listenAfterStreaming;
    processor.setNonRealtime (true);
    // The mode still selects the trip, whose delay would show as 1008 zeros. Sound from the first
    // sample means the bounce went out directly.
    EXPECT_EQ (leadingZeros (play (processor, 8)), 0);
}
} // namespace
