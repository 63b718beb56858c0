/*
 * Compares the power the K-weighting filter passes for steady tones with an analytic curve at each
 * user rate, then checks that clearing the states leaves no trace of earlier input. The tone test
 * goes through measuredDb, which adapts the per-sample filter to a helper that works on blocks.
 */
#include "engine/meters/KWeighting.h"

#include "engine/meters/MeterTestSignals.h"

#include <gtest/gtest.h>

namespace
{
class KWeightingAtRate : public testing::TestWithParam<double>
{
};

/** The filter's power gain in dB for a tone, after it has settled. */
double measuredDb (double frequency, double rate)
{
    mz48::KWeighting weighting;
    weighting.prepare (rate);
    // Shared by reference: the first lambda adds the squares of both outputs, the second only
    // reports the running total.
    double sum = 0.0;
    return metertests::filteredPowerDb (
        frequency, rate, 0.2, 0.15,
        [&] (const float* l, const float* r, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                float yl, yr;
                weighting.process (l[i], r[i], yl, yr);
                sum += static_cast<double> (yl) * yl + static_cast<double> (yr) * yr;
            }
        },
        [&] { return sum; });
}
} // namespace

TEST_P (KWeightingAtRate, isTheShelfAt1681HzAndTheHighPassAt38Hz)
{
    const double rate = GetParam();
    for (const double frequency : {20.0, 30.0, 38.0, 48.0, 100.0, 1000.0, 1345.0, 1681.0, 2100.0, 3000.0, 10000.0})
    {
        SCOPED_TRACE (frequency);
        EXPECT_NEAR (measuredDb (frequency, rate), metertests::kWeightingDb (frequency, rate), 0.02);
    }
}

TEST (KWeighting, clearingForgetsWhatWentBefore)
{
    mz48::KWeighting weighting;
    weighting.prepare (48000.0);
    float yl = 0.0f, yr = 0.0f;
    for (int i = 0; i < 100; ++i)
        weighting.process (1.0f, -1.0f, yl, yr);
    weighting.clearStates();
    for (const auto& section : weighting.getSections())
        EXPECT_EQ (section.z1 + section.z2, 0.0f);
    // A recursive filter with anything left in its states would still ring on silent input, so
    // exact zeros show a start from rest.
    weighting.process (0.0f, 0.0f, yl, yr);
    EXPECT_EQ (yl, 0.0f);
    EXPECT_EQ (yr, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, KWeightingAtRate, testing::ValuesIn (metertests::userRates));
