#include "engine/chain/Density.h"
#include "engine/chain/EndStageTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

using namespace endstage;

namespace
{

constexpr double referenceOfUnitMakeup = 0.1259; // -18 dB
constexpr double toneHz = 1000.0;

/** A 1 kHz sine whose peak (the density's held peak) sits levelDb over the reference. */
struct DensityRun
{
    double rate;
    double makeup = 1.0;
    mz48::Density density;
    std::vector<float> in, out;

    DensityRun (double sampleRate, double levelDb, double seconds, double makeupGain = 1.0)
        : rate (sampleRate), makeup (makeupGain)
    {
        density.prepare (rate);
        density.reset();
        const double peak = referenceOfUnitMakeup * makeup * std::pow (10.0, levelDb / 20.0);
        in = testsignals::sine (samplesIn (seconds, rate), toneHz, rate, static_cast<float> (peak));
        out = in;
    }

    void process (float amount, int from, int to)
    {
        mz48::StageSettings settings;
        settings.densityAmount = amount;
        density.setUpSubBlock (settings);
        for (auto i = static_cast<size_t> (from); i < static_cast<size_t> (to); ++i)
        {
            float right = out[i];
            density.process (out[i], right, static_cast<float> (makeup));
        }
    }

    /** The third harmonic over the fundamental of the output, over 20 ms from start. */
    double harmonicRatio (int start) const
    {
        const int window = samplesIn (0.02, rate);
        return std::abs (toneIn (out, start, window, 3.0 * toneHz, rate)) /
               std::abs (toneIn (out, start, window, toneHz, rate));
    }

    double rmsRatio (int start, int length) const
    {
        double sumIn = 0.0, sumOut = 0.0;
        for (auto i = static_cast<size_t> (start); i < static_cast<size_t> (start + length); ++i)
        {
            sumIn += static_cast<double> (in[i]) * in[i];
            sumOut += static_cast<double> (out[i]) * out[i];
        }
        return std::sqrt (sumOut / sumIn);
    }
};

/** The curve y = (1 + a) u - a u^3 on a sine of peak r: third harmonic over fundamental. */
double curveRatio (double amount, double r)
{
    const double third = amount * r * r * r / 4.0;
    return third / ((1.0 + amount) * r - 3.0 * third);
}

//==============================================================================
struct WeightCase
{
    double rate;
    double levelDb; ///< held peak over the reference
    double makeup = 1.0;
};

std::ostream& operator<< (std::ostream& os, const WeightCase& c)
{
    return os << c.levelDb << " dB over the reference, makeup " << c.makeup << ", at " << c.rate << " Hz";
}

class DensityWeight : public testing::TestWithParam<WeightCase>
{
};

TEST_P (DensityWeight, isFullUpToNineDecibelsOverMinusEighteenAndNoneFromThirteen)
{
    // The curve scales the signal by the larger of the held peak and 8 dB over the reference,
    // so a tone under that is curved less; the weight has settled after 6 s (1 s constant).
    const auto& c = GetParam();
    const float amount = 0.15f;
    DensityRun run (c.rate, c.levelDb, 6.0, c.makeup);
    run.process (amount, 0, static_cast<int> (run.in.size()));

    const double weight = std::clamp ((13.0 - c.levelDb) * 0.25, 0.0, 1.0);
    const double applied = amount * weight;
    const double scaledPeak = std::pow (10.0, (c.levelDb - std::max (8.0, c.levelDb)) / 20.0);
    const double expected = applied > 0.0005 ? curveRatio (applied, scaledPeak) : 0.0;
    const double measured = run.harmonicRatio (static_cast<int> (run.in.size()) - samplesIn (0.02, c.rate));
    EXPECT_NEAR (measured, expected, 0.02 * expected + 1e-6);
}

const WeightCase weightCases[]{
    {44100.0, 4.0},        {44100.0, 8.0},       {44100.0, 10.0}, {44100.0, 11.0},  {44100.0, 12.0},  {44100.0, 12.999},
    {44100.0, 14.0},       {44100.0, 10.0, 2.0}, {192000.0, 4.0}, {192000.0, 10.0}, {192000.0, 12.0}, {192000.0, 14.0},
    {192000.0, 11.0, 0.5}, {48000.0, 11.0},      {88200.0, 11.0}, {96000.0, 11.0},
};

INSTANTIATE_TEST_SUITE_P (RatesAndLevels, DensityWeight, testing::ValuesIn (weightCases));

//==============================================================================
class DensityTiming : public testing::TestWithParam<double>
{
};

TEST_P (DensityTiming, theWeightComesInWithOneSecond)
{
    const double rate = GetParam();
    DensityRun run (rate, 8.0, 5.0);
    run.process (0.15f, 0, static_cast<int> (run.in.size()));

    // The curve's harmonic grows with the weight (nearly in proportion): where it has come 63 %.
    const int window = samplesIn (0.02, rate);
    std::vector<double> ratios;
    for (int start = 0; start + window <= static_cast<int> (run.in.size()); start += window)
        ratios.push_back (run.harmonicRatio (start));
    const double full = curveRatio (0.15, 1.0);
    std::vector<double> weights;
    for (const double r : ratios)
        weights.push_back (r / full);
    const int crossing = firstCrossing (weights, 0, 1.0 - std::exp (-1.0), false);
    ASSERT_GT (crossing, 0);
    EXPECT_NEAR ((crossing + 0.5) * window / rate, 1.0, 0.04);
}

TEST_P (DensityTiming, theLevelItAddsIsTakenBackWithThreeSeconds)
{
    // Settled at amount 0.15, then 0.3: the output's power jumps with the curve and returns to
    // the input's as the power after the curve catches up (its inverse moves in proportion).
    const double rate = GetParam();
    const int step = samplesIn (9.0, rate);
    DensityRun run (rate, 8.5, 18.0);
    run.process (0.15f, 0, step);
    run.process (0.3f, step, static_cast<int> (run.in.size()));

    const int window = samplesIn (0.02, rate);
    std::vector<double> inversePower;
    for (int start = step; start + window <= static_cast<int> (run.in.size()); start += window)
        inversePower.push_back (1.0 / std::pow (run.rmsRatio (start, window), 2.0));
    // It ends at the input's power (1) once the correction has caught up.
    const double first = inversePower.front();
    ASSERT_LT (first, 0.98);
    const int crossing = firstCrossing (inversePower, 0, first + (1.0 - first) * (1.0 - std::exp (-1.0)), false);
    ASSERT_GT (crossing, 0);
    EXPECT_NEAR ((crossing + 0.5) * window / rate, 3.0, 0.12);
}

INSTANTIATE_TEST_SUITE_P (Rates, DensityTiming, testing::Values (44100.0, 192000.0));

//==============================================================================
struct LevelCase
{
    float amount;
    double levelDb;
};

class DensityLevel : public testing::TestWithParam<LevelCase>
{
};

TEST_P (DensityLevel, keepsTheInputsPowerTakingBackAtMostThreeDecibels)
{
    // The correction is the root of the power before over after the curve, clamped to 0.7..1.
    const auto& c = GetParam();
    DensityRun run (48000.0, c.levelDb, 12.0);
    run.process (c.amount, 0, static_cast<int> (run.in.size()));

    const double r = std::pow (10.0, (c.levelDb - std::max (8.0, c.levelDb)) / 20.0);
    const double third = c.amount * r * r * r / 4.0, first = (1.0 + c.amount) * r - 3.0 * third;
    const double rise = std::sqrt (first * first + third * third) / r;
    const double expected = rise * std::clamp (1.0 / rise, 0.7, 1.0);
    EXPECT_NEAR (run.rmsRatio (static_cast<int> (run.in.size()) - samplesIn (0.1, 48000.0), samplesIn (0.1, 48000.0)),
                 expected, 0.003);
}

INSTANTIATE_TEST_SUITE_P (Amounts, DensityLevel,
                          testing::Values (LevelCase{0.15f, 8.5}, LevelCase{0.3f, 4.0}, LevelCase{3.0f, 8.5}));

TEST (DensityGate, anAmountOfFiveTenThousandthsOrLessCurvesNothingAndLearnsNoWeight)
{
    // 0.0006 at half weight (11 dB over the reference) applies 0.0003: nothing.
    DensityRun half (48000.0, 11.0, 4.0);
    half.process (0.0006f, 0, static_cast<int> (half.in.size()));
    EXPECT_EQ (half.out, half.in);

    // 0.0004 learns no weight: switched to 0.15 the curve starts from none, as from a reset.
    DensityRun gated (48000.0, 4.0, 3.1), fresh (48000.0, 4.0, 0.1);
    const int step = samplesIn (3.0, 48000.0);
    gated.process (0.0004f, 0, step);
    EXPECT_EQ (gated.out, gated.in);
    gated.process (0.15f, step, static_cast<int> (gated.in.size()));
    fresh.process (0.15f, 0, static_cast<int> (fresh.in.size()));
    EXPECT_NEAR (gated.harmonicRatio (step + samplesIn (0.05, 48000.0)),
                 fresh.harmonicRatio (samplesIn (0.05, 48000.0)), 1e-4);
}

TEST (DensityHold, aLouderPeakIsHeldWithThirtySeconds)
{
    // Half a second 14 dB over the reference (no weight), then 4 dB over it: the held peak
    // comes down under 13 dB, where the weight starts, 30 s x ln (10^(1/20)) = 3.45 s on.
    DensityRun run (48000.0, 4.0, 4.7);
    const int step = samplesIn (0.5, 48000.0);
    for (int i = 0; i < step; ++i)
        run.in[static_cast<size_t> (i)] *= static_cast<float> (std::pow (10.0, 10.0 / 20.0));
    run.out = run.in;
    run.process (0.15f, 0, static_cast<int> (run.in.size()));
    const auto untouchedUntil = [&run, step] (double seconds)
    {
        const auto end = static_cast<long> (step + samplesIn (seconds, 48000.0));
        return std::equal (run.in.begin() + step, run.in.begin() + end, run.out.begin() + step);
    };
    EXPECT_TRUE (untouchedUntil (3.2));
    EXPECT_FALSE (untouchedUntil (4.2));
}

} // namespace
