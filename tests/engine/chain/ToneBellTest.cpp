/*
 * Measures a bell's steady gain against an analytic peaking design at each user rate, then checks
 * when a new gain setting takes effect and when the bell steps aside. The response test drives
 * process and correlates output with input; the other two tests steer update and read back the
 * applied gain.
 */
#include "engine/chain/ToneBell.h"

#include "engine/chain/StageTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

using namespace stagetests;

namespace
{
class ToneBellResponse : public testing::TestWithParam<double>
{
};

TEST_P (ToneBellResponse, isAPeakingBellAtItsFrequencyAndQ)
{
    const double rate = GetParam();
    mz48::ToneBell bell (320.0, 0.7);
    bell.update (-3.0f, true, rate);
    const auto design = rbjPeaking (rate, 320.0, 0.7, -3.0);
    for (const double f : {160.0, 320.0, 640.0})
    {
        // Whole periods keep the correlation exact: at 48 kHz, 20 periods of 160 Hz are 6000
        // samples, read after 4800 samples of settling.
        const int count = periodsLength (f, rate, 20), start = static_cast<int> (0.1 * rate);
        auto left = testsignals::sine (start + count, f, rate, 0.5f);
        auto right = left;
        const auto in = left;
        for (size_t n = 0; n < left.size(); ++n)
            ASSERT_TRUE (bell.process (left[n], right[n]));
        const double measured =
            toDb (std::abs (phasor (left, f, rate, start, count) / phasor (in, f, rate, start, count)));
        EXPECT_NEAR (measured, toDb (std::abs (response (design, rate, f))), 0.02) << f << " Hz";
        EXPECT_EQ (left, right);
    }
}

INSTANTIATE_TEST_SUITE_P (Stage, ToneBellResponse, testing::ValuesIn (userRates));

TEST (ToneBellFollowing, aCreepingSettingIsRedesignedOnlyOnceItHasMovedMoreThanFiveThousandths)
{
    mz48::ToneBell bell (100.0, 0.8);
    bell.update (1.0f, true, 48000.0);
    // Steps of 0.002 dB: the applied gain follows on every third step only.
    const float expected[] = {1.0f, 1.0f, 1.006f, 1.006f, 1.006f, 1.012f, 1.012f, 1.012f, 1.018f};
    for (int k = 1; k <= 9; ++k)
    {
        // The distance counts from the applied gain, not from the previous request: 1.004 is 0.004
        // away and waits, 1.006 is 0.006 away and is taken, and 1.012 is the next to pass.
        bell.update (1.0f + 0.002f * static_cast<float> (k), false, 48000.0);
        EXPECT_FLOAT_EQ (bell.getAppliedDb(), expected[k - 1]) << "step " << k;
    }
}

TEST (ToneBellFollowing, gainsUnderFiveThousandthsOfADecibelBypassTheBell)
{
    struct Case
    {
        float gainDb, applied;
    };
    for (const auto [gainDb, applied] :
         {Case{0.004f, 0.0f}, Case{-0.004f, 0.0f}, Case{0.006f, 0.006f}, Case{-0.006f, -0.006f}})
    {
        mz48::ToneBell bell (100.0, 0.8);
        // Even a forced update turns 0.004 dB into exactly 0, and process then returns false.
        bell.update (gainDb, true, 48000.0);
        EXPECT_EQ (bell.getAppliedDb(), applied) << gainDb;
        float left = 0.5f, right = -0.5f;
        EXPECT_EQ (bell.process (left, right), applied != 0.0f) << gainDb;
    }
}

} // namespace
