/*
 * Sends impulses, tones, noise and silence through `mz48::OpusRoundTrip` and checks what comes
 * back for delay, level, aliasing and leftover audio. `process` works in place, so each test
 * copies or measures its input before the call and afterwards finds the output in the same buffer,
 * `getLatency` samples late. Until `prepare` has succeeded, and again after `release`, `process`
 * leaves the audio as it is. Most tests run at five host rates through a fixture that prepares a
 * new trip each time. The expected latencies rest on the encoder's lookahead, which the last test
 * asks libopus for.
 */
#include "engine/OpusRoundTrip.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
/** libopus 1.3.1's encoder lookahead at 48 kHz for the audio application. */
constexpr int lookahead = 312;

using testsignals::Stereo;

/** Runs the whole signal through the trip in blocks of the given length, in place. */
void runInBlocks (mz48::OpusRoundTrip& trip, Stereo& audio, int block)
{
    // The last call takes whatever remains: 1000 samples in blocks of 512 make calls of 512 and
    // 488. Nothing is flushed afterwards, so the final latency's worth of input never comes out
    // and signals have to be longer than that.
    const int total = static_cast<int> (audio.left.size());
    for (int offset = 0; offset < total; offset += block)
        trip.process (audio.left.data() + offset, audio.right.data() + offset, std::min (block, total - offset));
}

// Starts at phase zero with no fade, identical in both channels. The phase test relies on the zero
// phase, and the tone tests skip the click this start makes.
Stereo sine (size_t length, double rate, double hz, float amplitude)
{
    Stereo audio (length);
    for (size_t i = 0; i < length; ++i)
    {
        const auto value = static_cast<float> (
            amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * static_cast<double> (i) / rate));
        audio.left[i] = value;
        audio.right[i] = value;
    }
    return audio;
}

// Covers `from` up to but not including `to`, and needs at least one sample, as it divides by the
// count.
double rms (const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    return std::sqrt (sum / static_cast<double> (to - from));
}

// Compares magnitudes, so a negative peak counts too. The first of equal values wins, which makes
// the result 0 for pure silence.
size_t loudestIndex (const std::vector<float>& samples)
{
    const auto loudest = std::max_element (samples.begin(), samples.end(),
                                           [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return static_cast<size_t> (loudest - samples.begin());
}

// The ring's share of the latency in host samples, rounded up. At 44.1 kHz 896.7 becomes 897, plus
// 32 is 929; at 48 kHz it is 1008, which with the lookahead of 312 alone makes the 1320 in the
// table.
int ringOffsetAt (double rate)
{
    return static_cast<int> (std::ceil (976.0 * rate / 48000.0)) + 32;
}

struct RateCase
{
    double rate;
    // In samples at the host rate, not the codec's 48 kHz.
    int latency;
};

class OpusRoundTripAtRate : public ::testing::TestWithParam<RateCase>
{
protected:
    // A failed assertion here keeps the test body from running, so no test works on a trip that
    // passes audio through unchanged.
    void SetUp() override { ASSERT_TRUE (trip.prepare (GetParam().rate, 512)); }

    mz48::OpusRoundTrip trip;
};

// (lookahead 312 + half the way back's filter + padding) x ratio + ring offset. The padding makes
// up the way in's lag (half its filter, in codec samples) and rounds the sum up to a whole
// number of host samples: 44.1 kHz: (312 + 36 + 132) x 0.91875 + 929; 88.2 kHz:
// (312 + 32 + 56) x 1.8375 + 1826; 96 kHz: (312 + 32 + 40) x 2 + 1984; 192 kHz: 384 x 4 + 3936.
INSTANTIATE_TEST_SUITE_P (Rates, OpusRoundTripAtRate,
                          ::testing::Values (RateCase{44100.0, 1370}, RateCase{48000.0, 1320}, RateCase{88200.0, 2561},
                                             RateCase{96000.0, 2752}, RateCase{192000.0, 5472}),
                          [] (const ::testing::TestParamInfo<RateCase>& rateCase)
                          { return std::to_string (static_cast<int> (rateCase.param.rate)); });

TEST_P (OpusRoundTripAtRate, LatencyFollowsTheLookaheadTheResamplersAndTheRing)
{
    EXPECT_EQ (trip.getLatency(), GetParam().latency);
}

TEST_P (OpusRoundTripAtRate, AnImpulseComesOutLatencySamplesLater)
{
    const double rate = GetParam().rate;
    // Halfway through the buffer. At 48 kHz the impulse enters at 14400 and is expected at 15720
    // of 28800, which leaves room for the delay at every rate.
    const size_t at = static_cast<size_t> (0.3 * rate);
    Stereo audio (static_cast<size_t> (0.6 * rate));
    audio.left[at] = 0.5f;
    audio.right[at] = 0.5f;

    runInBlocks (trip, audio, 512);

    // Exactly, at every rate: the delay is a whole number of host samples.
    const auto expected = static_cast<size_t> (at) + static_cast<size_t> (trip.getLatency());
    EXPECT_EQ (loudestIndex (audio.left), expected);
    EXPECT_EQ (loudestIndex (audio.right), expected);
}

TEST_P (OpusRoundTripAtRate, AToneComesBackInPhaseLatencySamplesLater)
{
    // The loudest sample of an impulse cannot tell a delay of 0.1 samples from none; the phase
    // of a 5 kHz tone can.
    const double rate = GetParam().rate;
    const size_t length = static_cast<size_t> (rate);
    constexpr double hz = 5000.0;
    Stereo audio = sine (length, rate, hz, 0.5f);

    runInBlocks (trip, audio, 512);

    const double omega = juce::MathConstants<double>::twoPi * hz / rate;
    const auto latency = static_cast<size_t> (trip.getLatency());
    double inPhase = 0.0, quadrature = 0.0;
    // Skips 50 ms after the delayed start, so the click and the settling of codec and filters stay
    // out of the sums.
    for (size_t i = latency + static_cast<size_t> (0.05 * rate); i < length; ++i)
    {
        // Time since the tone should have started in the output. With exactly the reported delay,
        // all of the tone falls into the sine sum and none into the cosine sum.
        const double t = static_cast<double> (i - latency);
        inPhase += audio.left[i] * std::sin (omega * t);
        quadrature += audio.left[i] * std::cos (omega * t);
    }
    // A tone late by d gives sums proportional to cos(omega d) and -sin(omega d), so this returns
    // d, positive when late. It is unambiguous only within half a period, 4.8 samples at 48 kHz;
    // the impulse test covers larger errors.
    const double delaySamples = -std::atan2 (quadrature, inPhase) / omega;
    EXPECT_NEAR (delaySamples, 0.0, 0.02);
    RecordProperty ("delaySamples", juce::String (delaySamples, 4).toStdString());
}

TEST_P (OpusRoundTripAtRate, AToneKeepsItsLevel)
{
    const double rate = GetParam().rate;
    const size_t length = static_cast<size_t> (rate);
    Stereo audio = sine (length, rate, 1000.0, 0.5f);
    // Measured before the trip overwrites the buffer, over 500 whole cycles of the tone.
    const double before = rms (audio.left, 0, length / 2);

    runInBlocks (trip, audio, 512);

    const size_t settled = static_cast<size_t> (trip.getLatency()) + static_cast<size_t> (0.05 * rate);
    for (const auto* channel : {&audio.left, &audio.right})
    {
        const double changeDb = 20.0 * std::log10 (rms (*channel, settled, length) / before);
        EXPECT_NEAR (changeDb, 0.0, 0.25);
        RecordProperty ("levelChangeDb", juce::String (changeDb, 3).toStdString());
    }
}

TEST_P (OpusRoundTripAtRate, PieceSizesDoNotChangeTheResult)
{
    const size_t length = static_cast<size_t> (0.5 * GetParam().rate);
    Stereo whole = testsignals::stereoNoise (length, 7, 0.5f);
    // Copied before the first call, as `process` replaces `whole`.
    Stereo pieces = whole;

    // One call longer than the block size against calls of every length up to it.
    trip.process (whole.left.data(), whole.right.data(), static_cast<int> (length));

    mz48::OpusRoundTrip other;
    ASSERT_TRUE (other.prepare (GetParam().rate, 512));
    juce::Random random (3);
    for (size_t offset = 0; offset < length;)
    {
        // Lengths from 1 to 512, with the last one cut to what is left. The fixed seed repeats the
        // same lengths on every run.
        const auto count = std::min (static_cast<size_t> (1 + random.nextInt (512)), length - offset);
        other.process (pieces.left.data() + offset, pieces.right.data() + offset, static_cast<int> (count));
        offset += count;
    }

    // Bit-exact, which holds only if the codec's frames start at the same samples however the
    // calls are cut.
    EXPECT_EQ (whole.left, pieces.left);
    EXPECT_EQ (whole.right, pieces.right);
}

TEST_P (OpusRoundTripAtRate, ResetStartsWithZerosAndThenMatchesAFreshTrip)
{
    const double rate = GetParam().rate;
    const size_t length = static_cast<size_t> (0.3 * rate);
    // Loud noise fills the ring, the resamplers and the codec with audio that must not be heard
    // after the reset.
    Stereo before = testsignals::stereoNoise (length, 11, 0.8f);
    runInBlocks (trip, before, 512);

    trip.reset();
    const Stereo input = testsignals::stereoNoise (length, 12, 0.5f);
    Stereo afterReset = input;
    runInBlocks (trip, afterReset, 300);

    // Right after a reset the output comes from the ring's empty offset, so these samples must be
    // exactly zero, not just quiet.
    const auto zeros = static_cast<size_t> (ringOffsetAt (rate));
    for (size_t i = 0; i < zeros; ++i)
        ASSERT_TRUE (afterReset.left[i] == 0.0f && afterReset.right[i] == 0.0f) << "stale audio at " << i;

    // The zeros prove only that the ring is empty. Matching a new trip bit for bit shows that the
    // codec and the resamplers have started over as well.
    mz48::OpusRoundTrip fresh;
    ASSERT_TRUE (fresh.prepare (rate, 512));
    Stereo fromFresh = input;
    runInBlocks (fresh, fromFresh, 300);
    EXPECT_EQ (afterReset.left, fromFresh.left);
    EXPECT_EQ (afterReset.right, fromFresh.right);
}

TEST_P (OpusRoundTripAtRate, SilenceStaysSilent)
{
    Stereo audio (static_cast<size_t> (0.5 * GetParam().rate));
    runInBlocks (trip, audio, 512);

    // A bound of -120 dBFS instead of exact zeros, since the decoder may return tiny values for
    // silence.
    for (const auto* channel : {&audio.left, &audio.right})
        EXPECT_LT (std::abs ((*channel)[loudestIndex (*channel)]), 1.0e-6f);
}

// Only host rates that can carry a 30 kHz tone; at 44.1 and 48 kHz it lies above half the rate.
class OpusRoundTripAtHighRate : public ::testing::TestWithParam<double>
{
};

INSTANTIATE_TEST_SUITE_P (Rates, OpusRoundTripAtHighRate, ::testing::Values (88200.0, 96000.0, 192000.0),
                          [] (const ::testing::TestParamInfo<double>& rate)
                          { return std::to_string (static_cast<int> (rate.param)); });

TEST_P (OpusRoundTripAtHighRate, NothingAboveTheCodecsBandFoldsIntoIt)
{
    // Without an anti-alias filter a 30 kHz tone comes back at 18 kHz (or 14.1 kHz at 88.2).
    const double rate = GetParam();
    mz48::OpusRoundTrip trip;
    ASSERT_TRUE (trip.prepare (rate, 512));
    const size_t length = static_cast<size_t> (rate);
    Stereo audio = sine (length, rate, 30000.0, 0.25f); // -12 dBFS

    runInBlocks (trip, audio, 512);

    // The tone's abrupt start is a click in the band; what follows it must be silence.
    const size_t settled = static_cast<size_t> (trip.getLatency()) + static_cast<size_t> (0.05 * rate);
    for (const auto* channel : {&audio.left, &audio.right})
    {
        // Searches from the settled point only, where `loudestIndex` would find the click at the
        // start.
        const auto loudest = std::max_element (channel->begin() + static_cast<long> (settled), channel->end(),
                                               [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_LT (std::abs (*loudest), 1.0e-4f); // -80 dBFS
    }
}

TEST (OpusRoundTrip, UnpreparedOrFailedLeavesTheAudioBitExact)
{
    const Stereo input = testsignals::stereoNoise (2000, 5, 0.9f);

    mz48::OpusRoundTrip unprepared;
    Stereo audio = input;
    // Output equal to the input sample for sample also means no delay: the trip is bypassed, not
    // silent.
    unprepared.process (audio.left.data(), audio.right.data(), 2000);
    EXPECT_EQ (audio.left, input.left);
    EXPECT_EQ (audio.right, input.right);

    mz48::OpusRoundTrip failed;
    // A rate of 0 has to be reported through the return value, and the trip must then behave like
    // one that was never prepared.
    EXPECT_FALSE (failed.prepare (0.0, 512));
    failed.process (audio.left.data(), audio.right.data(), 2000);
    EXPECT_EQ (audio.left, input.left);
    EXPECT_EQ (audio.right, input.right);
}

TEST (OpusRoundTrip, ReleasedTripLeavesTheAudioAlone)
{
    mz48::OpusRoundTrip trip;
    ASSERT_TRUE (trip.prepare (48000.0, 256));
    // Releasing a trip that was ready has to bring back the pass-through, without the ring's
    // delay.
    trip.release();

    const Stereo input = testsignals::stereoNoise (1000, 9, 0.5f);
    Stereo audio = input;
    trip.process (audio.left.data(), audio.right.data(), 1000);
    EXPECT_EQ (audio.left, input.left);
}

TEST (OpusRoundTrip, ASecondPrepareAtAnotherRateStartsClean)
{
    mz48::OpusRoundTrip trip;
    ASSERT_TRUE (trip.prepare (96000.0, 1024));
    Stereo loud = testsignals::stereoNoise (20000, 1, 0.9f);
    runInBlocks (trip, loud, 1024);

    // Prepared again with no `release` in between, while the trip still holds loud audio from the
    // 96 kHz run. The latency must drop from 2752 to 1320.
    ASSERT_TRUE (trip.prepare (48000.0, 512));
    EXPECT_EQ (trip.getLatency(), 1320);
    // 4000 samples of silence are well beyond the latency, so anything left over from the first
    // run would have come out by the end.
    Stereo quiet (4000);
    runInBlocks (trip, quiet, 512);
    EXPECT_LT (std::abs (quiet.left[loudestIndex (quiet.left)]), 1.0e-6f);
}

TEST (OpusRoundTrip, LookaheadIsTheOneTheLatencyAssumes)
{
    int error = 0;
    // Created for 48 kHz, stereo and the audio application, as the lookahead depends on such
    // settings. A libopus with another value would shift every latency in the table, and this test
    // then points to the cause.
    OpusEncoder* const encoder = opus_encoder_create (48000, 2, OPUS_APPLICATION_AUDIO, &error);
    ASSERT_EQ (error, OPUS_OK);
    opus_int32 value = 0;
    opus_encoder_ctl (encoder, OPUS_GET_LOOKAHEAD (&value));
    opus_encoder_destroy (encoder);
    EXPECT_EQ (value, lookahead);
}
} // namespace
