#include "engine/chain/MinimumBoxAverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

/** The box lengths the guard uses at 44.1 to 192 kHz, and the shortest boxes. */
const int boxLengths[]{1, 2, 39, 43, 77, 85, 169};

class MinimumBoxAverageTest : public testing::TestWithParam<int>
{
protected:
    void SetUp() override { box.prepare (GetParam()); }

    mz48::MinimumBoxAverage box;
};

TEST_P (MinimumBoxAverageTest, aLoneGainIsReachedInAStraightLineAndHeldForOneSampleMore)
{
    // One required gain in unity: the average falls by (1 - g) / L a sample, equals g for two
    // samples (the gain stays in the ring of L + 1 for L + 1 samples), then climbs back as
    // straight, reaching unity L samples after it started to climb.
    const int length = GetParam();
    const double g = 0.3;
    for (int j = 0; j <= 2 * length + 2; ++j)
    {
        const double expected =
            j < length ? 1.0 - (j + 1) * (1.0 - g) / length : std::min (1.0, g + (j - length) * (1.0 - g) / length);
        EXPECT_NEAR (box.push (j == 0 ? static_cast<float> (g) : 1.0f), expected, 1e-6) << "sample " << j;
    }
}

TEST_P (MinimumBoxAverageTest, isTheBoxAverageOfTheRunningMinimumOfTheLastLengthPlusOneGains)
{
    // Sparse peaks of random depth, long enough to pass several exact re-summations, against
    // the definition itself.
    const int length = GetParam();
    std::mt19937 generator (static_cast<unsigned> (length));
    std::uniform_real_distribution<float> depth (0.2f, 1.0f);
    std::uniform_int_distribution<int> chance (0, 3 * length);
    std::vector<float> required (20000, 1.0f);
    for (auto& g : required)
        if (chance (generator) == 0)
            g = depth (generator);

    // The running minimum of the last L + 1 required gains, before the first one unity.
    std::vector<double> minima (required.size(), 1.0);
    for (size_t n = 0; n < required.size(); ++n)
        for (size_t i = n >= static_cast<size_t> (length) ? n - static_cast<size_t> (length) : 0; i <= n; ++i)
            minima[n] = std::min (minima[n], static_cast<double> (required[i]));

    double worst = 0.0;
    for (int n = 0; n < static_cast<int> (required.size()); ++n)
    {
        double sum = 0.0;
        for (int i = n - length + 1; i <= n; ++i)
            sum += i < 0 ? 1.0 : minima[static_cast<size_t> (i)];
        worst = std::max (worst, std::abs (box.push (required[static_cast<size_t> (n)]) - sum / length));
    }
    EXPECT_LT (worst, 1e-6);
}

TEST_P (MinimumBoxAverageTest, resetForgetsWhatCameIn)
{
    box.push (0.1f);
    box.reset();
    EXPECT_EQ (box.push (1.0f), 1.0f);
    EXPECT_EQ (box.getSum(), static_cast<double> (GetParam()));
}

INSTANTIATE_TEST_SUITE_P (Lengths, MinimumBoxAverageTest, testing::ValuesIn (boxLengths));

} // namespace
