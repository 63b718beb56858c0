/*
 * Exercises the streaming check along its two input paths and compares the seconds and peak it
 * publishes. One path queues audio with pushSamples and wakes the check's thread, so a test has to
 * poll for the result. The other, processNow, measures inside the call, so the values can be read
 * as soon as it returns. Both paths need prepare first and both feed the same streamedSeconds and
 * streamedPeakDb, which a reset request returns to 0 and -120 dB. Tests that switch path or signal
 * on one check therefore request a reset in between.
 */
#include "engine/AfterStreamingCheck.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int chunk = mz48::AfterStreamingCheck::chunkSize;

/** Gives the check's thread time to catch up; false when it has not after ten seconds. */
bool eventually (const std::function<bool()>& condition)
{
    // The deadline only bounds a failing run; a condition that already holds returns at once
    // without sleeping.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

using testsignals::Stereo;

float secondsOf (int samples)
{
    return static_cast<float> (samples / rate);
}

// GoogleTest builds a new fixture for each test, so every test here starts with its own check,
// already prepared at 48 kHz. Tests about starting, stopping or other rates use plain TEST and
// build their own.
class AfterStreamingCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { check.prepare (rate); }

    // Only queues the audio; callers follow it with wake and then wait. The last block is cut to
    // what remains: 48000 samples in blocks of 512 give 93 full blocks and one of 384.
    void push (const Stereo& audio, int block)
    {
        for (int offset = 0; offset < audio.size(); offset += block)
            check.pushSamples (audio.left.data() + offset, audio.right.data() + offset,
                               std::min (block, audio.size() - offset));
    }

    // Same slicing as push, but every block is measured before the loop moves on, so callers
    // assert right after it without waiting.
    void render (const Stereo& audio, int block)
    {
        for (int offset = 0; offset < audio.size(); offset += block)
            check.processNow (audio.left.data() + offset, audio.right.data() + offset,
                              std::min (block, audio.size() - offset));
    }

    mz48::AfterStreamingCheck check;
};

TEST (AfterStreamingCheckLifecycle, ThreadStartsOnPrepareAndRestartsOnTheNext)
{
    mz48::AfterStreamingCheck check;
    EXPECT_FALSE (check.isThreadRunning());
    EXPECT_EQ (check.getThreadName(), juce::String ("MZ-48 After streaming"));

    check.prepare (rate);
    EXPECT_TRUE (check.isThreadRunning());

    const Stereo audio = testsignals::stereoNoise (static_cast<size_t> (4 * chunk), 1, 0.5f);
    check.processNow (audio.left.data(), audio.right.data(), audio.size());
    EXPECT_GT (check.streamedSeconds.load(), 0.0f);

    // A second prepare on a running check has to clear the earlier result as well as leave a
    // thread running.
    check.prepare (44100.0);
    EXPECT_TRUE (check.isThreadRunning());
    EXPECT_EQ (check.streamedSeconds.load(), 0.0f);
    EXPECT_EQ (check.streamedPeakDb.load(), -120.0f);

    check.pushSamples (audio.left.data(), audio.right.data(), chunk);
    check.wake();
    EXPECT_TRUE (eventually ([&] { return check.streamedSeconds.load() > 0.0f; }));
    // Dividing by 44100 shows that the new rate is used for the time; a leftover 48000 would give
    // a smaller value.
    EXPECT_FLOAT_EQ (check.streamedSeconds.load(), static_cast<float> (chunk / 44100.0));
}

TEST_F (AfterStreamingCheckTest, QueuedAudioIsMeasuredOnlyInWholeChunks)
{
    const Stereo audio = testsignals::stereoNoise (static_cast<size_t> (chunk), 2, 0.5f);
    check.pushSamples (audio.left.data(), audio.right.data(), chunk - 24);
    check.wake();
    // There is no event to wait for when nothing should happen, so a fixed pause of three ticks
    // gives the thread the chance to measure the incomplete chunk by mistake.
    juce::Thread::sleep (3 * mz48::AfterStreamingCheck::tickMs);
    EXPECT_EQ (check.streamedSeconds.load(), 0.0f);

    // The missing 24 samples complete the chunk, which shows that the earlier part stayed in the
    // queue.
    check.pushSamples (audio.left.data() + chunk - 24, audio.right.data() + chunk - 24, 24);
    check.wake();
    EXPECT_TRUE (eventually ([&] { return check.streamedSeconds.load() > 0.0f; }));
    EXPECT_FLOAT_EQ (check.streamedSeconds.load(), secondsOf (chunk));
}

TEST_F (AfterStreamingCheckTest, AFullQueueDropsWhatDoesNotFit)
{
    // Five seconds in one push: the 4 s queue takes its capacity less one, the rest is lost.
    const Stereo audio = testsignals::stereoNoise (static_cast<size_t> (5 * rate), 3, 0.3f);
    check.pushSamples (audio.left.data(), audio.right.data(), audio.size());
    check.wake();

    const int queued = static_cast<int> (4 * rate) - 1;
    // Of the 191999 samples that fit, only whole chunks are measured; the integer division drops
    // the remainder.
    const float measured = secondsOf ((queued / chunk) * chunk);
    EXPECT_TRUE (eventually ([&] { return check.streamedSeconds.load() >= measured; }));
    // The wait above ends as soon as the expected time is reached, so this pause lets any surplus
    // show up before the exact comparison.
    juce::Thread::sleep (3 * mz48::AfterStreamingCheck::tickMs);
    EXPECT_FLOAT_EQ (check.streamedSeconds.load(), measured);
}

TEST_F (AfterStreamingCheckTest, AResetRequestRestartsTheValues)
{
    push (testsignals::stereoNoise (static_cast<size_t> (rate), 4, 0.5f), 512);
    check.wake();
    // The peak must have left its floor first, otherwise the reset would have nothing visible to
    // clear.
    ASSERT_TRUE (eventually ([&] { return check.streamedPeakDb.load() > -120.0f; }));

    // Whatever the queue still holds is discarded with the values, so they stay reset.
    check.resetRequest = true;
    check.wake();
    EXPECT_TRUE (eventually (
        [&]
        {
            return !check.resetRequest.load() && check.streamedSeconds.load() == 0.0f &&
                   check.streamedPeakDb.load() == -120.0f;
        }));
    juce::Thread::sleep (3 * mz48::AfterStreamingCheck::tickMs);
    EXPECT_EQ (check.streamedSeconds.load(), 0.0f);
}

TEST_F (AfterStreamingCheckTest, ARenderIsMeasuredSampleBySample)
{
    // Blocks that do not divide into the chunk size, as hosts render them.
    const Stereo audio = testsignals::stereoNoise (static_cast<size_t> (3 * rate) + 123, 5, 0.5f);
    render (audio, 700);
    EXPECT_FLOAT_EQ (check.streamedSeconds.load(), secondsOf (audio.size()));
    EXPECT_GT (check.streamedPeakDb.load(), -12.0f);
}

TEST_F (AfterStreamingCheckTest, RenderAndRealTimeAgreeExactly)
{
    // A whole number of chunks is needed: a remainder would stay in the queue and the wait for the
    // full duration below would time out.
    const Stereo audio = testsignals::stereoNoise (static_cast<size_t> (40 * chunk), 6, 0.7f);
    render (audio, 333);
    const float offline = check.streamedPeakDb.load();

    check.resetRequest = true;
    check.wake();
    // Pushing before the request is taken could lose the new audio, because a reset also empties
    // the queue.
    ASSERT_TRUE (eventually ([&] { return !check.resetRequest.load(); }));
    push (audio, 512);
    check.wake();
    ASSERT_TRUE (eventually ([&] { return check.streamedSeconds.load() >= secondsOf (audio.size()); }));
    // Compared without tolerance although the blocks were 333 and 512 samples long, so block size
    // and path must not affect the peak.
    EXPECT_EQ (check.streamedPeakDb.load(), offline);
}

TEST_F (AfterStreamingCheckTest, ARenderHonoursTheResetRequest)
{
    render (testsignals::stereoNoise (static_cast<size_t> (rate), 7, 0.9f), 512);
    check.resetRequest = true;
    render (Stereo (2048), 512);
    EXPECT_FALSE (check.resetRequest.load());
    // Exactly 2048 samples means that the reset took effect before the first silent block was
    // counted.
    EXPECT_FLOAT_EQ (check.streamedSeconds.load(), secondsOf (2048));
    EXPECT_EQ (check.streamedPeakDb.load(), -120.0f);
}

TEST_F (AfterStreamingCheckTest, TheStartUpNeverCounts)
{
    // At 48 kHz the first 1320 + 2400 round-tripped samples after a reset are skipped.
    const auto burstAt = [] (size_t start)
    {
        Stereo audio (static_cast<size_t> (rate));
        const Stereo burst = testsignals::stereoNoise (400, 8, 0.9f);
        std::copy (burst.left.begin(), burst.left.end(), audio.left.begin() + static_cast<long> (start));
        std::copy (burst.right.begin(), burst.right.end(), audio.right.begin() + static_cast<long> (start));
        return audio;
    };

    // The 400-sample burst ends long before the 3720 skipped samples have passed.
    render (burstAt (0), 512);
    EXPECT_LT (check.streamedPeakDb.load(), -40.0f); // only the codec's decaying tail is left

    // The reset starts the skipping again, but this burst begins at sample 24000, well beyond it,
    // so it has to register.
    check.resetRequest = true;
    render (burstAt (static_cast<size_t> (rate / 2)), 512);
    EXPECT_GT (check.streamedPeakDb.load(), -6.0f);
}

TEST_F (AfterStreamingCheckTest, SilenceKeepsTheResetPeak)
{
    render (Stereo (static_cast<size_t> (rate)), 512);
    EXPECT_EQ (check.streamedPeakDb.load(), -120.0f);
    EXPECT_FLOAT_EQ (check.streamedSeconds.load(), 1.0f);
}

TEST_F (AfterStreamingCheckTest, TheCallersAudioIsNeverChanged)
{
    const Stereo audio = testsignals::stereoNoise (3000, 9, 0.5f);
    // The copy goes through the check while the original stays aside as the reference for an exact
    // comparison.
    Stereo copy = audio;
    render (copy, 1000);
    EXPECT_EQ (copy.left, audio.left);
    EXPECT_EQ (copy.right, audio.right);
}

TEST (AfterStreamingCheckLifecycle, StopsWithinItsBoundWithAFullQueue)
{
    // Held by pointer so that destruction, which has to stop the thread, can be triggered and
    // timed on its own.
    auto check = std::make_unique<mz48::AfterStreamingCheck>();
    check->prepare (96000.0);
    const Stereo audio = testsignals::stereoNoise (static_cast<size_t> (4 * 96000), 10, 0.5f);
    check->pushSamples (audio.left.data(), audio.right.data(), audio.size());
    check->wake();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // This is the pointer's reset, which destroys the check; it is not a reset of the measured
    // values.
    check.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, mz48::AfterStreamingCheck::stopTimeoutMs);
}

TEST (AfterStreamingCheckLifecycle, AnUnusableRateLeavesTheCheckIdle)
{
    mz48::AfterStreamingCheck check;
    check.prepare (0.0);
    EXPECT_FALSE (check.isThreadRunning());

    // Both input paths must accept audio without a usable rate and leave the values at their reset
    // state.
    const Stereo audio = testsignals::stereoNoise (4096, 11, 0.5f);
    check.pushSamples (audio.left.data(), audio.right.data(), audio.size());
    check.processNow (audio.left.data(), audio.right.data(), audio.size());
    EXPECT_EQ (check.streamedSeconds.load(), 0.0f);
    EXPECT_EQ (check.streamedPeakDb.load(), -120.0f);
}

/** The streamed peak of a signal rendered through a fresh check at the given rate, in dBTP. */
float streamedPeakOf (const Stereo& audio, double sampleRate)
{
    mz48::AfterStreamingCheck check;
    check.prepare (sampleRate);
    for (int offset = 0; offset < audio.size(); offset += chunk)
        check.processNow (audio.left.data() + offset, audio.right.data() + offset,
                          std::min (chunk, audio.size() - offset));
    return check.streamedPeakDb.load();
}

// Above the codec's band nothing may come back: a resampler without an anti-alias filter
// folds a 30 kHz tone to 18 kHz, where the codec keeps it.
TEST (AfterStreamingCheckAtHighRates, ATonePastTheCodecsBandAddsNothingToTheStreamedPeak)
{
    constexpr double highRate = 96000.0;
    const int length = static_cast<int> (3.0 * highRate);
    const std::vector<float> tone = testsignals::sine (length, 1000.0, highRate, 0.5f);
    const std::vector<float> ultrasonic = testsignals::sine (length, 30000.0, highRate, 0.25f); // -12 dBFS

    Stereo music (static_cast<size_t> (length));
    music.left = tone;
    music.right = tone;
    Stereo withUltrasonic = music;
    for (size_t i = 0; i < tone.size(); ++i)
    {
        withUltrasonic.left[i] += ultrasonic[i];
        withUltrasonic.right[i] += ultrasonic[i];
    }

    const float peakDb = streamedPeakOf (music, highRate);
    // If the 30 kHz tone survived or folded back, the peaks could add up to 0.5 + 0.25 = 0.75,
    // about -2.5 dB, far outside the tolerance below.
    const float withUltrasonicDb = streamedPeakOf (withUltrasonic, highRate);
    // An amplitude of 0.5 is 20 * log10 (0.5) = -6.02 dB; the margin leaves room for the codec's
    // effect on the tone.
    EXPECT_NEAR (peakDb, -6.02f, 0.25f);
    // The tone's few residual bits change how the codec rounds, by hundredths of a dB; the
    // panel shows tenths.
    EXPECT_NEAR (withUltrasonicDb, peakDb, 0.1f);
}
} // namespace
