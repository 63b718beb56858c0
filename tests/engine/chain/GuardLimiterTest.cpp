#include "engine/chain/GuardLimiter.h"
#include "core/CeilingPair.h"
#include "engine/Biquad.h"
#include "engine/chain/EndStageTestSignals.h"
#include "engine/meters/TruePeakMeter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace endstage;

namespace
{

/** 0.9772 x the bounce target's ceiling: Streaming 0, Mastering 1. */
double guardCeilingOf (int bounceFor)
{
    return 0.9772 * static_cast<double> (nolq::ceilingPairFor (bounceFor != 0).ceiling);
}

double guardFloorOf (int bounceFor)
{
    return 0.5012 * guardCeilingOf (bounceFor);
}

/** The same signal on both channels through a prepared guard; inputPeak, makeup and autoGain
    per sample. */
struct GuardRun
{
    double rate;
    int bounceFor;
    mz48::GuardLimiter guard;
    std::vector<float> out;

    GuardRun (double sampleRate, int bounce) : rate (sampleRate), bounceFor (bounce)
    {
        guard.prepare (rate);
        guard.setUpSubBlock (bounceFor);
    }

    void process (const std::vector<float>& in, const std::function<float (int)>& inputPeak, float makeup = 1.0f,
                  float autoGain = 1.0f)
    {
        out.resize (in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            float left = in[i], right = in[i];
            guard.process (left, right, inputPeak (static_cast<int> (i)), makeup, autoGain);
            EXPECT_EQ (left, right);
            out[i] = left;
        }
    }

    int lookahead() const { return guard.getLookahead(); }
    int box() const { return guard.getBoxLength(); }
};

/** The peak of x from start on: its true peak as the product's meter measures it (what the
    guard holds at the ceiling; the meter has heard x from its beginning), or its sample peak. */
double peakOf (const std::vector<float>& x, size_t start, double rate, bool truePeak)
{
    if (truePeak)
    {
        mz48::TruePeakMeter meter (rate);
        meter.process (x.data(), static_cast<int> (start));
        return meter.process (x.data() + start, static_cast<int> (x.size() - start));
    }
    double peak = 0.0;
    for (size_t i = start; i < x.size(); ++i)
        peak = std::max (peak, static_cast<double> (std::abs (x[i])));
    return peak;
}

std::vector<float> dc (int length, float level)
{
    return std::vector<float> (static_cast<size_t> (length), level);
}

//==============================================================================
struct Geometry
{
    double rate;
    int lookahead; ///< max(8, round(0.001 x rate))
    int box;       ///< lookahead - half the true-peak interpolator's taps + 1
};

std::ostream& operator<< (std::ostream& os, const Geometry& g)
{
    return os << g.rate << " Hz";
}

class GuardLimiterGeometry : public testing::TestWithParam<Geometry>
{
};

TEST_P (GuardLimiterGeometry, theOutputIsTheLookaheadLateAndUntouchedUnderTheThreshold)
{
    const auto& g = GetParam();
    GuardRun run (g.rate, 0);
    EXPECT_EQ (run.lookahead(), g.lookahead);
    EXPECT_EQ (run.box(), g.box);

    const auto in = testsignals::noise (samplesIn (0.05, g.rate) + g.lookahead, 0.2f, 5);
    run.process (in, [] (int) { return 0.2f; });
    for (int i = 0; i < static_cast<int> (in.size()); ++i)
        ASSERT_EQ (run.out[static_cast<size_t> (i)], i < g.lookahead ? 0.0f : in[static_cast<size_t> (i - g.lookahead)])
            << "sample " << i;
    EXPECT_EQ (run.guard.getMaxReductionDb(), 0.0f);
}

// The interpolator spans 12 taps a phase up to 48 kHz, 24 to 96 kHz, 48 above.
INSTANTIATE_TEST_SUITE_P (Rates, GuardLimiterGeometry,
                          testing::Values (Geometry{8000.0, 8, 3}, Geometry{22050.0, 22, 17}, Geometry{44100.0, 44, 39},
                                           Geometry{48000.0, 48, 43}, Geometry{88200.0, 88, 77},
                                           Geometry{96000.0, 96, 85}, Geometry{192000.0, 192, 169}));

//==============================================================================
struct ThresholdCase
{
    const char* name;
    double rate;
    int bounceFor;
    float inputPeak, makeup = 1.0f, autoGain = 1.0f;
};

std::ostream& operator<< (std::ostream& os, const ThresholdCase& c)
{
    return os << c.name << (c.bounceFor != 0 ? ", Mastering" : ", Streaming") << " at " << c.rate << " Hz";
}

class GuardLimiterThreshold : public testing::TestWithParam<ThresholdCase>
{
};

TEST_P (GuardLimiterThreshold, aSustainedToneComesOutOneDecibelOverTheInputsPeakBetweenFloorAndCeiling)
{
    const auto& c = GetParam();
    GuardRun run (c.rate, c.bounceFor);
    const float amplitude = 1.2f;
    const auto in = testsignals::sine (samplesIn (0.3, c.rate), 100.0, c.rate, amplitude);
    run.process (
        in, [&c] (int) { return c.inputPeak; }, c.makeup, c.autoGain);

    const double threshold = std::clamp (1.122 * c.inputPeak * c.makeup * c.autoGain, guardFloorOf (c.bounceFor),
                                         guardCeilingOf (c.bounceFor));
    // At the ceiling the tone's true peak is held there, under it its samples.
    const bool atCeiling = threshold >= guardCeilingOf (c.bounceFor);
    const auto last = run.out.size() - static_cast<size_t> (samplesIn (0.1, c.rate));
    const double peak = peakOf (run.out, last, c.rate, atCeiling);
    EXPECT_NEAR (peak / threshold, 1.0, 0.001);
    EXPECT_NEAR (run.guard.getMaxReductionDb(), decibels (peakOf (in, last, c.rate, atCeiling) / peak), 0.01);
}

const ThresholdCase thresholdCases[]{
    {"follows the input peak", 44100.0, 0, 0.5f},
    {"follows the input peak", 192000.0, 1, 0.5f},
    {"follows the input peak", 48000.0, 0, 0.6f},
    {"with the makeup", 44100.0, 0, 0.4f, 1.26f},
    {"with the makeup", 96000.0, 1, 0.4f, 1.26f},
    {"with the auto gain", 88200.0, 0, 0.4f, 1.0f, 1.25f},
    {"with the auto gain", 192000.0, 0, 0.4f, 1.0f, 1.25f},
    {"stops at the floor", 44100.0, 0, 0.2f},
    {"stops at the floor", 192000.0, 1, 0.2f},
    {"stops at the ceiling", 44100.0, 1, 0.9f},
    {"stops at the ceiling", 192000.0, 0, 0.9f},
};

INSTANTIATE_TEST_SUITE_P (Cases, GuardLimiterThreshold, testing::ValuesIn (thresholdCases));

//==============================================================================
class GuardLimiterTiming : public testing::TestWithParam<double>
{
protected:
    double rate() const { return GetParam(); }
};

TEST_P (GuardLimiterTiming, theInputsPeakIsHeldFor30MillisecondsThenFallsWith150)
{
    // A steady level over the threshold, so that the gain shows the threshold itself (averaged
    // over the box, (B - 1) / 2 samples late). The input peak stops at `end`.
    const double fs = rate();
    GuardRun run (fs, 0);
    const int end = samplesIn (0.1, fs), hold = static_cast<int> (0.03 * fs);
    const float peak = 0.5f, makeup = static_cast<float> (0.8 / (1.122 * 0.5)); // threshold 0.8
    run.process (
        dc (end + samplesIn (0.2, fs), 1.0f), [end, peak] (int i) { return i < end ? peak : 0.0f; }, makeup);

    std::vector<double> gain (run.out.begin(), run.out.end());
    const int late = (run.box() - 1) / 2;
    EXPECT_NEAR (gain[static_cast<size_t> (end + hold - 1)], 0.8, 2e-4);
    EXPECT_LT (gain[static_cast<size_t> (end + hold + late + samplesIn (0.003, fs))], 0.8 * 0.99);

    const int crossing = firstCrossing (gain, end, 0.8 * 0.6, true);
    ASSERT_GT (crossing, 0);
    EXPECT_NEAR ((crossing - late - (end + hold)) / fs, 0.150 * std::log (1.0 / 0.6), 0.002);
}

TEST_P (GuardLimiterTiming, aLonePeakIsMetByARampOverTheBoxAndComesOutAtTheThreshold)
{
    // A faint bed shows the gain; one sample of 2.0 on it. Its true peak is known one sample
    // before the sample itself, so the ramp starts there, B samples before the peak comes out.
    const double fs = rate();
    GuardRun run (fs, 0);
    const int at = samplesIn (0.01, fs), k = run.lookahead(), b = run.box();
    const float bed = 0.01f;
    auto in = dc (at + samplesIn (0.1, fs), bed);
    in[static_cast<size_t> (at)] = 2.0f;
    run.process (in, [] (int) { return 0.0f; });

    const double threshold = guardFloorOf (0);
    const auto gain = [&run, bed] (int i) { return static_cast<double> (run.out[static_cast<size_t> (i)] / bed); };
    EXPECT_NEAR (run.out[static_cast<size_t> (at + k)] / threshold, 1.0, 1e-4);
    EXPECT_EQ (gain (at + k - b - 1), 1.0);
    EXPECT_LT (gain (at + k - b), 1.0);
    const double step = (1.0 - threshold / 2.0) / b;
    for (int m = 1; m < b; ++m)
        ASSERT_NEAR (gain (at + k - b + m - 1) - gain (at + k - b + m), step, 1e-5) << "ramp sample " << m;
    EXPECT_NEAR (run.guard.getMaxReductionDb(), -decibels (threshold / 2.0), 0.001);

    // Once the peak's gain has left the ring and then the box, the fast release: 15 ms (the
    // limiting flag has had only about 2 B samples of its 200 ms).
    const int released = at + k + b + 4;
    const double shortfall = 1.0 - gain (released), later = 1.0 - gain (released + samplesIn (0.015, fs));
    EXPECT_NEAR (later / shortfall, std::exp (-1.0), 0.012);
}

INSTANTIATE_TEST_SUITE_P (Rates, GuardLimiterTiming, testing::ValuesIn (userRates()));

//==============================================================================
struct ReleaseCase
{
    const char* name;
    double rate;
    double averageGain; ///< of the sustained limiting, in the steady state
    double window;      ///< s over which the shortfall is compared
};

std::ostream& operator<< (std::ostream& os, const ReleaseCase& c)
{
    return os << c.name << " at " << c.rate << " Hz";
}

class GuardLimiterRelease : public testing::TestWithParam<ReleaseCase>
{
};

TEST_P (GuardLimiterRelease, slowsFrom15To120MillisecondsAfterLimitingBelowPoint98)
{
    // Two seconds of a steady level over the floor, then a level under it. The flag that slows
    // the release grows with 200 ms while the average is under 0.98 and falls with 200 ms after.
    const auto& c = GetParam();
    GuardRun run (c.rate, 0);
    const int end = samplesIn (2.0, c.rate);
    const float bed = 0.2f;
    auto in = dc (end + samplesIn (0.3, c.rate), bed);
    std::fill (in.begin(), in.begin() + end, static_cast<float> (guardFloorOf (0) / c.averageGain));
    run.process (in, [] (int) { return 0.0f; });

    const double fast = mz48::onePoleCoefficient (0.015, c.rate), slow = mz48::onePoleCoefficient (0.120, c.rate);
    const double flagCoeff = mz48::onePoleCoefficient (0.200, c.rate);
    double flag = c.averageGain < 0.98 ? 1.0 - std::exp (-2.0 / 0.2) : 0.0, expected = 1.0;
    for (int n = 0; n < samplesIn (c.window, c.rate); ++n)
    {
        expected *= fast + (slow - fast) * flag;
        flag *= flagCoeff;
    }

    // The flag starts to fall once the average climbs past 0.98, up to 2 B samples before.
    const int released = end + run.lookahead() + 2 * run.box() + 4;
    const auto shortfall = [&run, bed] (int i)
    { return 1.0 - static_cast<double> (run.out[static_cast<size_t> (i)] / bed); };
    EXPECT_NEAR (shortfall (released + samplesIn (c.window, c.rate)) / shortfall (released), expected, 0.05 * expected);
}

const ReleaseCase releaseCases[]{
    {"slow after limiting by 0.2 dB", 44100.0, 0.975, 0.1},
    {"slow after limiting by 0.2 dB", 192000.0, 0.975, 0.1},
    {"slow after limiting by 6 dB", 48000.0, 0.5, 0.1},
    {"slow after limiting by 6 dB", 96000.0, 0.5, 0.1},
    {"fast after limiting by 0.13 dB", 44100.0, 0.985, 0.015},
    {"fast after limiting by 0.13 dB", 192000.0, 0.985, 0.015},
};

INSTANTIATE_TEST_SUITE_P (Cases, GuardLimiterRelease, testing::ValuesIn (releaseCases));

//==============================================================================
class GuardLimiterTruePeak : public testing::TestWithParam<std::pair<double, int>>
{
};

TEST_P (GuardLimiterTruePeak, holdsThePeaksBetweenTheSamplesAtTheCeiling)
{
    // A quarter-rate sine at 45 degrees: every sample is at 0.707 of its peak, under the
    // ceiling, while the peaks between them are far over it.
    const auto [rate, bounceFor] = GetParam();
    GuardRun run (rate, bounceFor);
    const int length = samplesIn (0.1, rate);
    std::vector<float> in (static_cast<size_t> (length));
    const double amplitude = 1.2;
    for (int n = 0; n < length; ++n)
        in[static_cast<size_t> (n)] = static_cast<float> (amplitude * std::sin (twoPi * n / 4.0 + twoPi / 8.0));
    ASSERT_LT (amplitude * std::sqrt (0.5), guardCeilingOf (bounceFor));
    run.process (in, [amplitude] (int) { return static_cast<float> (amplitude); });

    const auto settled = static_cast<size_t> (samplesIn (0.05, rate));
    EXPECT_NEAR (peakOf (run.out, settled, rate, true) / guardCeilingOf (bounceFor), 1.0, 0.001);
    EXPECT_LT (peakOf (run.out, settled, rate, false), 0.75 * guardCeilingOf (bounceFor));
}

INSTANTIATE_TEST_SUITE_P (RatesAndTargets, GuardLimiterTruePeak,
                          testing::Values (std::pair (44100.0, 0), std::pair (48000.0, 1), std::pair (96000.0, 0),
                                           std::pair (192000.0, 1)));

//==============================================================================
TEST (GuardLimiterFigures, theLargestReductionStaysThroughAResetUntilTheFiguresAreReset)
{
    GuardRun run (48000.0, 0);
    auto in = dc (200, 0.1f);
    in[10] = 2.0f;
    run.process (in, [] (int) { return 0.0f; });
    const double largest = -decibels (guardFloorOf (0) / 2.0);
    EXPECT_NEAR (run.guard.getMaxReductionDb(), largest, 0.001);
    run.guard.reset();
    EXPECT_NEAR (run.guard.getMaxReductionDb(), largest, 0.001);
    run.guard.resetFigures();
    EXPECT_EQ (run.guard.getMaxReductionDb(), 0.0f);
}

TEST (GuardLimiterCeiling, isJustUnderTheTargetsSamplePeakCeiling)
{
    for (const int bounceFor : {0, 1})
    {
        mz48::GuardLimiter guard;
        guard.prepare (48000.0);
        guard.setUpSubBlock (bounceFor);
        EXPECT_NEAR (guard.getCeiling(), guardCeilingOf (bounceFor), 1e-6);
    }
}

} // namespace
