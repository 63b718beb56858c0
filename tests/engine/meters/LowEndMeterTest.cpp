/*
 * Feeds tones through the low-band meter and checks its filter response, its stereo correlation
 * and side-to-mid level, and when those figures stay at their defaults. Samples enter through
 * process, which adds to running energy sums; updateFigures then turns the sums into the figures
 * the tests read, and prepare or reset starts over.
 */
#include "engine/meters/LowEndMeter.h"

#include "engine/meters/MeterTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using metertests::userRates;

namespace
{
class LowEndMeterAtRate : public metertests::MeterAtRate<mz48::LowEndMeter>
{
protected:
    // The meter takes one stereo pair at a time, while the tone helper hands over blocks.
    void feed (const float* left, const float* right, int n)
    {
        for (int i = 0; i < n; ++i)
            meter.process (left[i], right[i]);
    }
};

/** Two 90 Hz low-passes (Q 0.707) in cascade: the power gain in dB. */
double lowBandDb (double frequency, double rate)
{
    const auto section = metertests::lowPass (rate, 90.0, 0.70710678).inSinglePrecision();
    // Two equal sections double the decibels, hence 40 rather than 20: at 90 Hz each is about 3 dB
    // down and the pair about 6 dB.
    return 40.0 * std::log10 (section.magnitude (frequency, rate));
}
} // namespace

TEST_P (LowEndMeterAtRate, theLowBandIsTwoLowPassesAt90Hz)
{
    for (const double frequency : {30.0, 72.0, 90.0, 112.0, 180.0, 400.0})
    {
        SCOPED_TRACE (frequency);
        meter.prepare (rate);
        const double measured = metertests::filteredPowerDb (
            frequency, rate, 0.1, 0.1, [this] (const float* l, const float* r, int n) { feed (l, r, n); },
            [this] { return meter.getLL() + meter.getRR(); });
        EXPECT_NEAR (measured, lowBandDb (frequency, rate), 0.02);
    }
}

TEST_P (LowEndMeterAtRate, correlationAndSideLevelOfTheLowBand)
{
    // Side to mid is the difference over the sum: with the right at half the left that is 0.5 /
    // 1.5, or -9.542 dB, and inverting the right swaps the two for +9.542 dB. In mono the side
    // vanishes, so the expected ratio has no finite value and the wide tolerance accepts anything
    // from -200 to -100 dB.
    const struct
    {
        const char* name;
        double rightScale; ///< the right channel is this times the left
        bool quadrature;   ///< or the left's tone 90 degrees on
        float correlation; ///< expected
        float sideDb;      ///< expected, dB side to mid
        float sideTolerance;
    } cases[]{
        {"mono", 1.0, false, 1.0f, -150.0f, 50.0f},
        {"right at half the left", 0.5, false, 1.0f, -9.542f, 0.01f},
        {"right inverted", -1.0, false, -1.0f, 150.0f, 50.0f},
        {"right inverted at half", -0.5, false, -1.0f, 9.542f, 0.01f},
        {"90 degrees apart", 1.0, true, 0.0f, 0.0f, 0.05f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        meter.prepare (rate);
        // One second of 50 Hz: whole periods, so the quadrature pair's cross sum cancels.
        metertests::QuadratureTone tone (50.0, rate, 0.5);
        std::vector<float> sine, cosine, right;
        tone.fill (sine, cosine, static_cast<int> (rate));
        right = c.quadrature ? cosine : sine;
        for (auto& x : right)
            x = static_cast<float> (x * (c.quadrature ? 1.0 : c.rightScale));
        feed (sine.data(), right.data(), static_cast<int> (sine.size()));
        meter.updateFigures();

        EXPECT_NEAR (meter.getCorrelation(), c.correlation, 0.01f);
        EXPECT_NEAR (meter.getSideDb(), c.sideDb, c.sideTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, LowEndMeterAtRate, testing::ValuesIn (userRates));

TEST (LowEndMeter, theFiguresWaitForLowEndInBothChannels)
{
    mz48::LowEndMeter meter;
    meter.prepare (48000.0);
    metertests::QuadratureTone tone (50.0, 48000.0, 0.5);
    std::vector<float> left, unused;
    tone.fill (left, unused, 4800);
    const std::vector<float> silence (left.size(), 0.0f);

    for (size_t i = 0; i < left.size(); ++i)
        meter.process (left[i], silence[i]);
    meter.updateFigures();
    // With one channel silent, side and mid would be equally loud, 0 dB, so -120 shows that the
    // default still stands.
    EXPECT_EQ (meter.getCorrelation(), 1.0f);
    EXPECT_EQ (meter.getSideDb(), -120.0f);

    // A right channel whose low band sums to about 1e-8, ten times the floor: it counts.
    for (size_t i = 0; i < left.size(); ++i)
        meter.process (0.0f, left[i] * 4.4e-6f);
    meter.updateFigures();
    // The sums carry on from the first pass, so the left channel still counts. The channels played
    // in turn and overlap only while the left's filter rings down, which puts the correlation near
    // 0 instead of the default 1.
    EXPECT_GT (meter.getRR(), 1e-9);
    EXPECT_LT (meter.getRR(), 1e-7);
    EXPECT_NEAR (meter.getCorrelation(), 0.0f, 0.1f);

    meter.reset();
    // Reset brings back the default figures as well as the sums, with no call to updateFigures.
    EXPECT_EQ (meter.getLL(), 0.0);
    EXPECT_EQ (meter.getCorrelation(), 1.0f);
    EXPECT_EQ (meter.getSideDb(), -120.0f);
}
