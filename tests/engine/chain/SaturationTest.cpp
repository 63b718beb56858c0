#include "engine/chain/Saturation.h"

#include "engine/chain/StageTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

using namespace stagetests;

namespace
{
/** A prepared SATURATE at one drive and switch position, run in sub-blocks of 32. */
struct SaturationRun
{
    mz48::Saturation saturation;
    mz48::StageSettings settings;
    double rate;

    SaturationRun (double sampleRate, float drive, float saturateOn) : rate (sampleRate)
    {
        settings.saturationDrive = drive;
        settings.saturateOn = saturateOn;
        saturation.prepare (rate);
    }

    /** Runs the same signal on both channels; returns the left output. */
    std::vector<float> run (const std::vector<float>& in)
    {
        auto left = in, right = in;
        for (size_t i = 0; i < left.size(); ++i)
        {
            if (i % 32 == 0)
                saturation.setUpSubBlock (settings);
            saturation.process (left[i], right[i]);
        }
        return left;
    }

    int samples (double seconds) const { return static_cast<int> (seconds * rate); }
};

/** The designed DC blocker, a pole at 5 Hz: (1 - z^-1) / (1 - p z^-1). */
std::complex<double> blocker (double rate, double f)
{
    const double pole = std::exp (-twoPi * 5.0 / rate);
    const auto z1 = std::polar (1.0, -twoPi * f / rate);
    return (1.0 - z1) / (1.0 - pole * z1);
}

//==============================================================================
class SaturationFirstSample : public testing::TestWithParam<double>
{
};

TEST_P (SaturationFirstSample, isThePolynomialOfTheClampedSample)
{
    // Drive 0.003: a2 = 0.012, a3 = 0.006. The blocker starts at rest, so the first sample
    // after a reset leaves it unchanged; beyond +-2 the sample is clamped first.
    struct Case
    {
        float x, expected;
    };
    for (const auto [x, expected] :
         {Case{1.0f, 1.018f}, Case{-1.0f, -0.994f}, Case{0.5f, 0.50375f}, Case{3.0f, 2.096f}, Case{-3.0f, -2.0f}})
    {
        SaturationRun run (GetParam(), 0.003f, 0.0f);
        EXPECT_NEAR (run.run ({x})[0], expected, 1e-6f) << x;
    }
}

INSTANTIATE_TEST_SUITE_P (Stage, SaturationFirstSample, testing::ValuesIn (userRates));

//==============================================================================
struct HarmonicCase
{
    const char* name;
    double frequency;
    float saturateOn;
};

const HarmonicCase harmonicCases[] = {
    {"switchOff1k", 1000.0, 0.0f},          {"switchOnAtHalfTheSplit", 75.0, 1.0f}, {"switchOnAtTheSplit", 150.0, 1.0f},
    {"switchOnAboveTheSplit", 300.0, 1.0f}, {"switchHalfOn1k", 1000.0, 0.5f},
};

class SaturationHarmonics : public testing::TestWithParam<AtRate<HarmonicCase>>
{
};

TEST_P (SaturationHarmonics, secondAndThirdStandAtTheirDesignedLevels)
{
    // For A sin(wt) the second harmonic is a2 A^2 / 2 and the third a3 A^3 / 4; the switch adds
    // 14 x saturateOn times the same of the 150 Hz high-passed signal h = H(f) A sin(wt):
    // |1 + k H^2| and |1 + k H^3| with k = 14 x saturateOn. The blocker follows.
    const auto [c, rate] = GetParam();
    const float drive = 0.003f, amplitude = 0.5f;
    const double a2 = 4.0 * drive, a3 = 2.0 * drive, k = 14.0 * static_cast<double> (c.saturateOn);
    const auto h = response (rbjHighPass (rate, 150.0, 0.70710678), rate, c.frequency);
    const double second =
        a2 * amplitude * amplitude / 2.0 * std::abs ((1.0 + k * h * h) * blocker (rate, 2.0 * c.frequency));
    const double third = a3 * amplitude * amplitude * amplitude / 4.0 *
                         std::abs ((1.0 + k * h * h * h) * blocker (rate, 3.0 * c.frequency));

    SaturationRun run (rate, drive, c.saturateOn);
    const int count = periodsLength (c.frequency, rate, 20), start = run.samples (0.4);
    const auto out = run.run (testsignals::sine (start + count, c.frequency, rate, amplitude));
    EXPECT_NEAR (toDb (std::abs (phasor (out, 2.0 * c.frequency, rate, start, count))), toDb (second), 0.05);
    EXPECT_NEAR (toDb (std::abs (phasor (out, 3.0 * c.frequency, rate, start, count))), toDb (third), 0.1);
}

INSTANTIATE_TEST_SUITE_P (Stage, SaturationHarmonics, testing::ValuesIn (atEveryRate (harmonicCases)),
                          nameAtRate<HarmonicCase>);

//==============================================================================
class SaturationDcBlocker : public testing::TestWithParam<double>
{
};

TEST_P (SaturationDcBlocker, removesAnOffsetWithItsFiveHertzPoleInProportionToTheDrive)
{
    // A constant input gives a constant polynomial output y; the blocker takes it away with the
    // time constant 1 / (2 pi 5 Hz), and only the part drive / 0.0005 (at most 1) of it is applied.
    const double rate = GetParam();
    for (const float drive : {0.003f, 0.00025f, 0.0001f})
    {
        SaturationRun run (rate, drive, 0.0f);
        const float x = 0.5f;
        const double y = x + 4.0 * drive * x * x + 2.0 * drive * x * x * x;
        const double mix = std::min (1.0, drive / 0.0005);
        const auto out = run.run (std::vector<float> (size_t (run.samples (0.5)), x));
        const double rest = y * (1.0 - mix);
        EXPECT_NEAR (out.back(), rest, 1e-4) << "drive " << drive;
        EXPECT_NEAR (timeConstant (out, rest, 0.5 * (y - rest), rate), 1.0 / (twoPi * 5.0), 0.0005)
            << "drive " << drive;
    }
}

TEST_P (SaturationDcBlocker, withoutDriveTheStagePassesTheSignalWhateverTheSwitch)
{
    SaturationRun run (GetParam(), 0.0f, 1.0f);
    const auto in = testsignals::sine (run.samples (0.1), 300.0, run.rate, 0.9f);
    EXPECT_EQ (run.run (in), in);
}

INSTANTIATE_TEST_SUITE_P (Stage, SaturationDcBlocker, testing::ValuesIn (userRates));

} // namespace
