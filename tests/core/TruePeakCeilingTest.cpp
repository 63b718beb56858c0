#include "core/TruePeakCeiling.h"
#include "core/CeilingPair.h"
#include "core/ProcessorTestSupport.h"
#include "engine/meters/TruePeakMeter.h"
#include "ui/CheckReport.h"

#include <cmath>
#include <cstdio>
#include <string>

using processortest::ProcessorTest;
using processortest::Signal;

namespace
{
double dB (double x)
{
    return 20.0 * std::log10 (std::max (x, 1.0e-9));
}

/** The product's own measurement of a channel pair: the true peak behind truePeakDb. */
float truePeakOf (const Signal& left, const Signal& right, double rate)
{
    mz48::TruePeakMeter l (rate), r (rate);
    return std::max (l.process (left.data(), static_cast<int> (left.size())),
                     r.process (right.data(), static_cast<int> (right.size())));
}

float samplePeakOf (const Signal& left, const Signal& right)
{
    float peak = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
        peak = std::max ({peak, std::abs (left[i]), std::abs (right[i])});
    return peak;
}

struct Input
{
    const char* name;
    std::pair<Signal, Signal> (*make) (int length, double rate);
    float finish = 5.0f;
    float balance = 0.0f;
    bool saturate = false;
    float inTrimDb = 0.0f;
};

std::pair<Signal, Signal> hotPinkNoise (int n, double)
{
    return {testsignals::pinkNoise (n, 3.98f, 1), testsignals::pinkNoise (n, 3.98f, 2)};
}

std::pair<Signal, Signal> moderatePinkNoise (int n, double)
{
    return {testsignals::pinkNoise (n, 0.7f, 3), testsignals::pinkNoise (n, 0.7f, 4)};
}

std::pair<Signal, Signal> hotSweep (int n, double rate)
{
    const auto s = testsignals::sweep (n, 20.0, 20000.0, rate, 2.0f);
    return {s, s};
}

template <int frequency> std::pair<Signal, Signal> fullScaleSquare (int n, double rate)
{
    const auto s = testsignals::square (n, frequency, rate, 1.0f);
    return {s, s};
}

const Input inputs[]{
    {"pink_noise_at_plus_12_dBFS", hotPinkNoise},
    {"pink_noise_saturated_bright_and_raised_6_dB", hotPinkNoise, 8.0f, 5.0f, true, 6.0f},
    {"pink_noise_at_finish_0_and_dark", hotPinkNoise, 0.0f, -5.0f},
    {"moderate_mix_at_finish_10", moderatePinkNoise, 10.0f},
    {"sweep_at_plus_6_dBFS", hotSweep},
    {"square_1_kHz", fullScaleSquare<1000>},
    {"square_7_kHz", fullScaleSquare<7000>},
};

using CeilingCase = std::tuple<double, bool, Input>;

class TruePeakCeilingOfTheOutput : public ProcessorTest, public testing::WithParamInterface<CeilingCase>
{
};
} // namespace

// Whatever goes in, what leaves stays under the bounce target's ceiling in true peak as the
// output meter measures it (ITU-R BS.1770-4 Annex 2 up to 48 kHz), and under its sample ceiling.
TEST_P (TruePeakCeilingOfTheOutput, holdsForEveryInputAtEveryRate)
{
    const auto& [rate, mastering, input] = GetParam();
    prepare (rate, 512);
    setParameter ("bounceFor", mastering ? 1.0f : 0.0f);
    setParameter ("finish", input.finish);
    setParameter ("balance", input.balance);
    setParameter ("saturate", input.saturate ? 1.0f : 0.0f);
    setParameter ("inTrim", input.inTrimDb);

    const auto [left, right] = input.make (static_cast<int> (2.5 * rate), rate);
    const auto [outLeft, outRight] = run (left, right, 512);

    // What the OUT meter marks and its tooltip promises.
    const double limitDb = mastering ? -0.5 : -1.0;
    const double truePeakDb = dB (truePeakOf (outLeft, outRight, rate));
    std::printf ("[ %s, %s at %.0f Hz ] true peak %+.3f dBTP, ceiling %+.1f dBTP\n", input.name,
                 mastering ? "Mastering" : "Streaming", rate, truePeakDb, limitDb);
    EXPECT_LE (truePeakDb, limitDb + 0.05);
    EXPECT_LE (samplePeakOf (outLeft, outRight), nolq::ceilingPairFor (mastering).ceiling);
    EXPECT_GT (truePeakDb, limitDb - 3.0) << "the signal came near the ceiling";
    if (input.make == hotPinkNoise)
    {
        EXPECT_GT (truePeakDb, limitDb - 0.05) << "hot noise is held at the ceiling itself, not under it";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, TruePeakCeilingOfTheOutput,
                          testing::Combine (testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                                            testing::Bool(), testing::ValuesIn (inputs)),
                          [] (const testing::TestParamInfo<CeilingCase>& p)
                          {
                              return std::string (std::get<2> (p.param).name) + "_" +
                                     (std::get<1> (p.param) ? "mastering_" : "streaming_") +
                                     std::to_string (static_cast<int> (std::get<0> (p.param)));
                          });

//==============================================================================
namespace
{
class TruePeakCeilingStage : public testing::TestWithParam<double>
{
protected:
    /** A quiet 1 kHz carrier with, from sample at, a burst of quarter-rate sine at 45 degrees:
        samples at +-0.707 x burstPeak, crests between them at burstPeak. Returns the gain the
        stage applied to each input sample, found from the carrier once the output is lined up. */
    std::vector<float> gainsAround (double rate, int at, int burstLength, float burstPeak, float ceiling)
    {
        stage.prepare (rate);
        const int n = at + static_cast<int> (0.1 * rate);
        auto left = testsignals::sine (n, 1000.0, rate, 0.01f);
        for (int i = at; i < at + burstLength; ++i)
            left[static_cast<size_t> (i)] +=
                ((i - at) / 2) % 2 == 0 ? 0.70710678f * burstPeak : -0.70710678f * burstPeak;
        input = left;
        auto right = left;
        stage.process (left.data(), right.data(), n, ceiling);

        const int latency = stage.getLatencyInSamples();
        output.assign (left.begin() + latency, left.end());
        std::vector<float> gains;
        for (size_t i = 0; i < output.size(); ++i)
            gains.push_back (std::abs (input[i]) > 0.004f ? output[i] / input[i] : std::nanf (""));
        return gains;
    }

    nolq::TruePeakCeiling stage;
    Signal input, output;
};
} // namespace

// The stage waits half its interpolator's span and ramps over 0.5 ms: nothing comes out before
// its latency, the gain starts falling 0.5 ms before the crest and reaches the ceiling with it.
TEST_P (TruePeakCeilingStage, rampsDownOverHalfAMillisecondToTheCrest)
{
    const double rate = GetParam();
    const int taps = 12 * std::clamp (static_cast<int> (std::ceil (rate / 48000.0 - 1.0e-9)), 1, 4);
    // A burst as long in time as the interpolator's span, so that its crests read in full.
    const int at = static_cast<int> (0.02 * rate), burst = 8 * taps / 12;
    const auto gains = gainsAround (rate, at, burst, 1.0f, 0.5f);

    const int ramp = static_cast<int> (std::round (0.0005 * rate));
    EXPECT_EQ (stage.getLatencyInSamples(), taps / 2 + ramp - 1);

    // Unity until the ramp, and the ramp begins no earlier than 0.5 ms before the burst.
    for (int i = 0; i < at - ramp; ++i)
    {
        if (!std::isnan (gains[static_cast<size_t> (i)]))
        {
            ASSERT_NEAR (gains[static_cast<size_t> (i)], 1.0f, 1.0e-5f) << "sample " << i;
        }
    }
    const float halfway = gains[static_cast<size_t> (at - ramp / 2)];
    if (!std::isnan (halfway))
    {
        EXPECT_LT (halfway, 0.9f);
        EXPECT_GT (halfway, 0.6f);
    }

    // The crests come out at the ceiling in true peak, not over it.
    Signal burstOut (output.begin() + at - 16, output.begin() + at + burst + 16);
    const double crestDb = dB (truePeakOf (burstOut, burstOut, rate));
    EXPECT_LE (crestDb, dB (0.5) + 0.05);
    EXPECT_GT (crestDb, dB (0.5) - 0.1);
}

// Once the crest has passed, the gain comes back with 15 ms.
TEST_P (TruePeakCeilingStage, releasesWithFifteenMilliseconds)
{
    const double rate = GetParam();
    const int at = static_cast<int> (0.02 * rate), burst = 8;
    const auto gains = gainsAround (rate, at, burst, 1.0f, 0.5f);

    // The last required gain leaves the ring a ramp after the burst and the box average is back
    // at 1 a ramp later; from there the gain follows its one-pole.
    const int ramp = static_cast<int> (std::round (0.0005 * rate));
    const int from = at + burst + 2 * ramp + 2;
    const auto gainAt = [&] (int i)
    {
        // The carrier crosses zero now and then; take the nearest sample where it does not.
        for (int d = 0; d < 64; ++d)
            for (const int j : {i + d, i - d})
                if (!std::isnan (gains[static_cast<size_t> (j)]))
                    return gains[static_cast<size_t> (j)];
        return std::nanf ("");
    };
    const float start = gainAt (from);
    ASSERT_LT (start, 0.9f);
    const float afterTau = gainAt (from + static_cast<int> (0.015 * rate));
    const double recovered = (afterTau - start) / (1.0 - start);
    EXPECT_NEAR (recovered, 1.0 - std::exp (-1.0), 0.05);
    EXPECT_NEAR (gainAt (from + static_cast<int> (0.075 * rate)), 1.0f, 0.01f);
}

// Below the ceiling the stage is its delay, sample for sample.
TEST_P (TruePeakCeilingStage, leavesWhatIsUnderTheCeilingAlone)
{
    const double rate = GetParam();
    gainsAround (rate, static_cast<int> (0.02 * rate), 8, 0.3f, 0.5f);
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], input[i]) << "sample " << i;
    EXPECT_EQ (stage.getGain(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, TruePeakCeilingStage, testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const testing::TestParamInfo<double>& p)
                          { return std::to_string (static_cast<int> (p.param)); });

//==============================================================================
// A loud song arriving just under full scale, at default settings, Streaming: the limiter holds
// its loudest peaks back by a little over a decibel, and the checks call the product's own
// output safe for streaming (with the guard watching samples only it read -0.4 dBTP).
TEST_F (ProcessorTest, thePeaksRowCallsTheLimitedOutputSafeForStreaming)
{
    const double rate = 44100.0;
    prepare (rate, 512);
    const auto song = testsignals::beatMix (rate, 35.0, 0.6);
    run (song.left, song.right, 512);

    mz48::ReportFigures figures;
    static_cast<mz48::BounceReport&> (figures) = processor->report.load();
    std::printf ("[ mastered song ] input %+.2f dBFS, guard %.2f dB, true peak %+.3f dBTP\n", figures.inputPeakDb,
                 figures.guardMaxDb, figures.truePeakDb);
    EXPECT_GT (figures.guardMaxDb, 0.1f) << "the limiter shaped the peaks";
    ASSERT_LT (figures.guardMaxDb, 1.5f);
    const auto row = mz48::peaksRow (figures);
    EXPECT_EQ (row.state, 1);
    EXPECT_TRUE (row.text.startsWith ("Highest peak ")) << row.text;
    EXPECT_TRUE (row.text.contains (" dBTP. Safe for streaming.")) << row.text;
}
