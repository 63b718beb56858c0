#include "engine/chain/Shine.h"
#include "engine/chain/EndStageTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace endstage;

namespace
{

/** A tone on the mid (left = right) or on the side (left = -right). */
struct Signal
{
    std::vector<float> left, right;

    Signal (const std::vector<float>& x, bool side) : left (x), right (x)
    {
        if (side)
            for (auto& r : right)
                r = -r;
    }
};

std::vector<float> sum (std::vector<float> a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

std::vector<float> run (mz48::Shine& shine, Signal s)
{
    for (size_t i = 0; i < s.left.size(); ++i)
        shine.process (s.left[i], s.right[i]);
    return s.left;
}

/** The largest magnitude of x over each run of `every` samples. */
std::vector<double> peaksOf (const std::vector<float>& x, int every)
{
    std::vector<double> peaks;
    for (size_t i = 0; i + static_cast<size_t> (every) <= x.size(); i += static_cast<size_t> (every))
        peaks.push_back (
            std::abs (*std::max_element (x.begin() + static_cast<long> (i), x.begin() + static_cast<long> (i) + every,
                                         [] (float a, float b) { return std::abs (a) < std::abs (b); })));
    return peaks;
}

//==============================================================================
struct ShelfCase
{
    double rate;
    bool side;
    double hz;
};

std::ostream& operator<< (std::ostream& os, const ShelfCase& c)
{
    return os << (c.side ? "side " : "mid ") << c.hz << " Hz at " << c.rate << " Hz";
}

class ShineShelf : public testing::TestWithParam<ShelfCase>
{
};

TEST_P (ShineShelf, midAndSideEachGetTheirOwnSevenKilohertzShelfWithSlopePointSix)
{
    // A faint probe over a loud 100 Hz bed, so that the lift stays well inside the headroom
    // clamp and the probe shows the shelf alone.
    const auto& c = GetParam();
    const double midDb = 5.0, sideDb = 8.0;
    mz48::Shine shine;
    shine.prepare (c.rate);
    shine.update (static_cast<float> (midDb), static_cast<float> (sideDb), true);

    const int settle = samplesIn (0.6, c.rate), window = samplesIn (0.1, c.rate);
    const auto probe = testsignals::sine (settle + window, c.hz, c.rate, 0.01f);
    const auto in = sum (testsignals::sine (settle + window, 100.0, c.rate, 0.5f), probe);
    const auto out = run (shine, Signal (in, c.side));

    const Complex expected = highShelf (7000.0, c.side ? sideDb : midDb, 0.6, c.rate).at (c.hz, c.rate);
    const Complex measured = toneGain (in, out, settle, window, c.hz, c.rate);
    EXPECT_NEAR (decibels (std::abs (measured)), decibels (std::abs (expected)), 0.02);
    EXPECT_NEAR (std::arg (measured / expected), 0.0, 0.005);
}

std::vector<ShelfCase> shelfCases()
{
    std::vector<ShelfCase> cases;
    for (const double rate : userRates())
        for (const bool side : {false, true})
            for (const double hz : {2000.0, 4000.0, 7000.0, 10000.0, 16000.0})
                cases.push_back ({rate, side, hz});
    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesAndTones, ShineShelf, testing::ValuesIn (shelfCases()));

//==============================================================================
class ShineClamp : public testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        rate = GetParam();
        shine.prepare (rate);
        // A quarter of the rate: the samples of a sine starting at 0 are 0, +a, 0, -a, and
        // the shelf would lift them far past the margin.
        shine.update (static_cast<float> (shelfDb), 0.0f, true);
    }

    std::vector<float> quarterRateTone (int length, float amplitude) const
    {
        return testsignals::sine (length, rate / 4.0, rate, amplitude);
    }

    static constexpr double shelfDb = 9.0;
    double rate = 48000.0;
    mz48::Shine shine;
};

TEST_P (ShineClamp, theLiftTakesThePeaksOneTenthOverTheirRecentPeakAndNoFurther)
{
    const auto in = quarterRateTone (samplesIn (0.3, rate), 0.5f);
    const auto out = run (shine, Signal (in, false));
    const auto peaks = peaksOf (std::vector<float> (out.end() - samplesIn (0.1, rate), out.end()), 4);
    EXPECT_NEAR (*std::max_element (peaks.begin(), peaks.end()) / 0.5, 1.1, 0.002);
}

TEST_P (ShineClamp, theRecentPeakFallsWithOneHundredFiftyMilliseconds)
{
    // Loud, then quiet: the peak the clamp allows follows the envelope, which falls from the
    // loud peak towards the quiet tone's mean magnitude (half its peak at a quarter of the rate).
    const float loud = 0.9f, quiet = 0.45f;
    const int step = samplesIn (0.3, rate);
    auto in = quarterRateTone (step + samplesIn (0.4, rate), quiet);
    for (int i = 0; i < step; ++i)
        in[static_cast<size_t> (i)] *= loud / quiet;
    const auto peaks = peaksOf (run (shine, Signal (in, false)), 4);

    const double mean = 0.5 * quiet, atTimeConstant = mean + (loud - mean) / std::exp (1.0);
    // The lift withdrawn for the loud tone returns first (60 ms); 60 ms on, the envelope rules.
    const int from = (step + samplesIn (0.06, rate)) / 4;
    ASSERT_GT (peaks[static_cast<size_t> (from)], 1.1 * atTimeConstant);
    const int crossing = firstCrossing (peaks, from, 1.1 * atTimeConstant, true);
    ASSERT_GT (crossing, 0);
    EXPECT_NEAR ((crossing * 4 - step) / rate, 0.150, 0.150 * 0.04);
}

TEST_P (ShineClamp, aWithdrawnLiftReturnsWithSixtyMilliseconds)
{
    // The clamp holds the tone's lift down; a loud 100 Hz bed then gives it headroom, and the
    // lift (what the shine adds to the tone) returns to the full shelf.
    const float tone = 0.02f;
    const int step = samplesIn (0.3, rate), length = step + samplesIn (0.6, rate);
    const auto x = quarterRateTone (length, tone);
    auto bed = testsignals::sine (length, 100.0, rate, 0.8f);
    std::fill (bed.begin(), bed.begin() + step, 0.0f);
    const auto in = sum (x, bed);
    const auto out = run (shine, Signal (in, false));

    const double fullLift =
        std::abs (highShelf (7000.0, shelfDb, 0.6, rate).at (rate / 4.0, rate) - 1.0) * static_cast<double> (tone);
    const int every = samplesIn (0.001, rate) / 4 * 4;
    std::vector<double> lift;
    for (int i = 0; i + every <= length; i += every)
    {
        Complex added = 0.0;
        for (int n = 0; n < every; ++n)
            added += static_cast<double> (out[static_cast<size_t> (i + n)] - in[static_cast<size_t> (i + n)]) *
                     std::polar (1.0, -twoPi * n / 4.0);
        lift.push_back (std::abs (added) * 2.0 / every / fullLift);
    }
    const double withdrawn = lift[static_cast<size_t> (step / every - 1)];
    ASSERT_LT (withdrawn, 0.5);
    EXPECT_NEAR (lift.back(), 1.0, 0.01);

    const int crossing = firstCrossing (lift, step / every, 1.0 - (1.0 - withdrawn) / std::exp (1.0), false);
    ASSERT_GT (crossing, 0);
    EXPECT_NEAR ((crossing * every - step) / rate, 0.060, 0.060 * 0.05);
}

INSTANTIATE_TEST_SUITE_P (Rates, ShineClamp, testing::ValuesIn (userRates()));

//==============================================================================
TEST (ShineUpdate, aShelfIsRedesignedOnlyWhenItsGainMovedMoreThanFiveThousandthsOfADecibel)
{
    mz48::Shine shine;
    shine.prepare (48000.0);
    shine.update (4.0f, 7.0f, true);
    shine.update (4.004f, 6.996f, false);
    EXPECT_EQ (shine.getMidAppliedDb(), 4.0f);
    EXPECT_EQ (shine.getSideAppliedDb(), 7.0f);
    shine.update (4.006f, 6.994f, false);
    EXPECT_EQ (shine.getMidAppliedDb(), 4.006f);
    EXPECT_EQ (shine.getSideAppliedDb(), 6.994f);
    shine.update (4.007f, 6.993f, true);
    EXPECT_EQ (shine.getMidAppliedDb(), 4.007f);
    EXPECT_EQ (shine.getSideAppliedDb(), 6.993f);
}

TEST (ShineUpdate, flatShelvesPassTheSignalUntouched)
{
    mz48::Shine shine;
    shine.prepare (44100.0);
    shine.update (3.0f, 3.0f, true);
    const auto noise = testsignals::noise (2000, 0.5f, 3);
    run (shine, Signal (noise, false));
    shine.update (0.0f, 0.0f, false);
    Signal in (testsignals::noise (2000, 0.5f, 4), true);
    in.left[5] = 0.9f;
    auto out = in;
    for (size_t i = 0; i < out.left.size(); ++i)
        shine.process (out.left[i], out.right[i]);
    // Only the rounding of the mid/side round trip is left.
    for (size_t i = 0; i < in.left.size(); ++i)
    {
        ASSERT_NEAR (out.left[i], in.left[i], 1e-7f) << i;
        ASSERT_NEAR (out.right[i], in.right[i], 1e-7f) << i;
    }
}

} // namespace
