/*
 * Sends steady sines through the low listen tap and compares gain and phase per channel with a
 * computed filter cascade, for each pairing of user rate and tone. A separate test checks that a
 * reset clears both channels.
 */
#include "engine/chain/LowListenTap.h"
#include "engine/chain/EndStageTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

using namespace endstage;

namespace
{

struct ToneCase
{
    double rate;
    double hz;
};

std::ostream& operator<< (std::ostream& os, const ToneCase& c)
{
    // GoogleTest prints the parameter through this operator, so a failing case names its tone and
    // rate.
    return os << c.hz << " Hz at " << c.rate << " Hz";
}

class LowListenTapTest : public testing::TestWithParam<ToneCase>
{
};

TEST_P (LowListenTapTest, eachChannelIsFourButterworthLowPassesAt100HzInCascade)
{
    // Left and right differ in level and sign, so a section shared between the channels or
    // run out of order shows as well as a wrong corner, Q or count.
    const auto& c = GetParam();
    mz48::LowListenTap tap;
    tap.prepare (c.rate);

    // The 0.2 s window holds whole periods of each listed tone, from 5 at 25 Hz to 80 at 400 Hz.
    const int settle = samplesIn (0.5, c.rate), window = samplesIn (0.2, c.rate);
    const auto left = testsignals::sine (settle + window, c.hz, c.rate, 0.5f);
    const auto right = testsignals::sine (settle + window, c.hz, c.rate, -0.25f);
    std::vector<float> outLeft (left.size()), outRight (right.size());
    for (size_t i = 0; i < left.size(); ++i)
        tap.process (left[i], right[i], outLeft[i], outRight[i]);

    const Complex section = lowPass (100.0, 0.70710678, c.rate).at (c.hz, c.rate);
    // At 100 Hz one section gives about -3.01 dB, so four give -12.04 dB.
    const Complex expected = section * section * section * section;
    for (const auto& [in, out] : {std::pair (&left, &outLeft), std::pair (&right, &outRight)})
    {
        const Complex measured = toneGain (*in, *out, settle, window, c.hz, c.rate);
        EXPECT_NEAR (decibels (std::abs (measured)), decibels (std::abs (expected)), 0.02);
        // Dividing first compares phases without a jump at +-pi.
        EXPECT_NEAR (std::arg (measured / expected), 0.0, 0.005);
    }
}

std::vector<ToneCase> toneCases()
{
    std::vector<ToneCase> cases;
    for (const double rate : userRates())
        for (const double hz : {25.0, 50.0, 100.0, 150.0, 200.0, 400.0})
            cases.push_back ({rate, hz});
    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesAndTones, LowListenTapTest, testing::ValuesIn (toneCases()));

TEST (LowListenTapReset, startsFromRest)
{
    mz48::LowListenTap tap;
    tap.prepare (48000.0);
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 100; ++i)
        tap.process (1.0f, -1.0f, l, r);
    tap.reset();
    // With zero input, a nonzero output can only come from leftover filter state.
    tap.process (0.0f, 0.0f, l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
}

} // namespace
