/*
 * Pushes stereo samples one pair at a time through the detector and checks the two figures each
 * push returns: the delayed sample peak and the true peak. The expected true peak comes from
 * TruePeakMeter, which takes one channel a block at a time, so the two must agree although they
 * are driven differently. The suite runs once per rate, each paired with the lag expected there,
 * and the fixture prepares a new detector before every test body.
 */
#include "engine/meters/TruePeakDetector.h"

#include "engine/meters/TruePeakMeter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The lag is in samples and is half the filter's length, so it travels with the rate as one test
// parameter.
struct RateAndLag
{
    double rate;
    int lag;
};

class TruePeakDetectorAtRate : public testing::TestWithParam<RateAndLag>
{
protected:
    void SetUp() override { detector.prepare (GetParam().rate); }

    mz48::TruePeakDetector detector;
};
} // namespace

TEST_P (TruePeakDetectorAtRate, eachSampleComesBackHalfTheFilterLate)
{
    const int lag = GetParam().lag;
    ASSERT_EQ (detector.getLag(), lag);

    // A lone sample on the right is the sample push() reports exactly lag pushes later.
    std::vector<float> sampleSeen;
    // With a lag of 6 this makes 24 pushes: the sample goes in at push 3 and must come back at
    // push 9 as the magnitude 0.75, with exact zeros everywhere else.
    for (int i = 0; i < 4 * lag; ++i)
        sampleSeen.push_back (detector.push (0.0f, i == 3 ? -0.75f : 0.0f).sample);
    for (size_t i = 0; i < sampleSeen.size(); ++i)
        EXPECT_EQ (sampleSeen[i], i == static_cast<size_t> (3 + lag) ? 0.75f : 0.0f) << i;
}

TEST_P (TruePeakDetectorAtRate, itFindsTheTruePeakTheMeterFinds)
{
    const double rate = GetParam().rate;
    const int n = 20000;
    // Lone band-limited clicks whose crests lie where each of the four phases looks.
    const auto click = [n] (double at)
    {
        std::vector<float> out (static_cast<size_t> (n));
        for (size_t i = 0; i < out.size(); ++i)
        {
            // The guard avoids 0/0 at a whole-number position; the fractional positions used here
            // stay clear of it.
            const double t = 3.14159265358979 * (static_cast<double> (i) - at);
            out[i] = std::abs (t) < 1e-9 ? 1.0f : static_cast<float> (std::sin (t) / t);
        }
        return out;
    };
    const std::vector<float> none (static_cast<size_t> (n), 0.0f);
    const struct
    {
        const char* name;
        std::vector<float> left, right;
    } cases[]{{"a click at 0.15", click (500.15), none},
              {"a click at 0.35", none, click (500.35)},
              {"a click at 0.65", click (500.65), none},
              {"a click at 0.85", none, click (500.85)},
              {"noise and a tone at 0.23 fs", testsignals::noise (n, 0.9f, 3),
               testsignals::sine (n, 0.23 * rate, rate, 0.95f)},
              {"silence and a tone at 0.41 fs", std::vector<float> (n, 0.0f),
               testsignals::sine (n, 0.41 * rate, rate, 0.7f)}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One detector serves all the cases, so the previous signal's history has to go first.
        detector.reset();
        // Zeros for two lags, 12 at 48 kHz, carry the last samples all the way through the filter.
        const size_t tail = static_cast<size_t> (2 * detector.getLag());
        float detected = 0.0f;
        for (size_t i = 0; i < c.left.size() + tail; ++i)
        {
            const bool inSignal = i < c.left.size();
            detected =
                std::max (detected, detector.push (inSignal ? c.left[i] : 0.0f, inSignal ? c.right[i] : 0.0f).truePeak);
        }

        // A meter follows a single channel, so two new ones run side by side and the larger
        // reading stands for the pair.
        mz48::TruePeakMeter meterLeft (rate), meterRight (rate);
        const float metered = std::max (meterLeft.process (c.left.data(), n), meterRight.process (c.right.data(), n));
        EXPECT_NEAR (detected, metered, 1e-6f);
    }
}

TEST_P (TruePeakDetectorAtRate, aResetForgetsTheHistory)
{
    // A hundred pushes overfill even the longest history, 48 samples at 192 kHz.
    for (int i = 0; i < 100; ++i)
        detector.push (i % 2 == 0 ? 1.0f : -1.0f, 0.5f);
    detector.reset();
    // Four lags are twice the filter's length, so a value left anywhere in the history would show
    // up.
    for (int i = 0; i < 4 * detector.getLag(); ++i)
    {
        const auto peaks = detector.push (0.0f, 0.0f);
        ASSERT_EQ (peaks.sample, 0.0f);
        ASSERT_EQ (peaks.truePeak, 0.0f);
    }
}

// The lag in time stays the same as the rate doubles: 6 samples at 48 kHz and 24 at 192 kHz are
// both 0.125 ms.
INSTANTIATE_TEST_SUITE_P (Rates, TruePeakDetectorAtRate,
                          testing::Values (RateAndLag{44100.0, 6}, RateAndLag{48000.0, 6}, RateAndLag{88200.0, 12},
                                           RateAndLag{96000.0, 12}, RateAndLag{192000.0, 24}));
