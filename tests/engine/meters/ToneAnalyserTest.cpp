#include "engine/meters/ToneAnalyser.h"

#include "engine/meters/MeterTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using metertests::twoPi;

namespace
{
constexpr int bands = mz48::numToneBands;

double centreOf (int band)
{
    return 1000.0 * std::pow (2.0, (band - 15) / 3.0);
}

/** A band's two sections: band-pass with a 0 dB peak and Q 2.78 (about a third of an octave),
    at its centre or, near the Nyquist frequency, at 0.45 x the rate; the power gain. */
double bandPowerGain (int band, double frequency, double rate)
{
    const double designed = std::min (0.45 * rate, centreOf (band));
    const double h = metertests::bandPass (rate, designed, 2.78).magnitude (frequency, rate);
    return h * h * h * h;
}

void feed (mz48::ToneAnalyser& meter, const std::vector<float>& mid, bool realtime = true)
{
    for (const float x : mid)
        meter.process (x, realtime);
}

using ToneAnalyserAtRate = metertests::MeterAtRate<mz48::ToneAnalyser>;
} // namespace

TEST_P (ToneAnalyserAtRate, eachBandPeaksAtItsCentreAndFallsAThirdOfAnOctaveApart)
{
    for (const int band : {0, 8, 15, 21, 24, 27})
    {
        for (const double offsetOctaves : {-1.0 / 6.0, 0.0, 1.0 / 6.0})
        {
            const double frequency = centreOf (band) * std::pow (2.0, offsetOctaves);
            SCOPED_TRACE (testing::Message() << "band " << band << " at " << frequency << " Hz");
            meter.prepare (rate);
            ASSERT_FLOAT_EQ (meter.getBand (band).centreHz, static_cast<float> (centreOf (band)));

            // 0.3 s for the sections to ring in, then a whole number of half periods (inside the
            // first 0.4 s block), over which the mean of sin^2 is exactly 1/2.
            const int settle = static_cast<int> (0.3 * rate);
            const int measure =
                static_cast<int> (std::lround (std::ceil (0.07 * 2.0 * frequency) * rate / 2.0 / frequency));
            const auto tone = testsignals::sine (settle + measure, frequency, rate, 1.0f);
            feed (meter, std::vector<float> (tone.begin(), tone.begin() + settle));
            const double before = meter.getBand (band).blockEnergy;
            feed (meter, std::vector<float> (tone.begin() + settle, tone.end()));
            const double gain = 2.0 * (meter.getBand (band).blockEnergy - before) / measure;
            EXPECT_NEAR (metertests::powerDb (gain), metertests::powerDb (bandPowerGain (band, frequency, rate)), 0.03);
        }
    }
}

TEST_P (ToneAnalyserAtRate, blocksAreFourHundredMillisecondsAndQuietOnesAreDropped)
{
    const int n = static_cast<int> (std::lround (0.4 * rate));
    ASSERT_EQ (meter.getBlockLength(), n);

    const struct
    {
        double meanSquare;
        double seconds;
    } cases[]{{1.2e-5, 0.4}, {0.8e-5, 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.meanSquare);
        meter.prepare (rate);
        const auto tone = testsignals::sine (n, 1000.0, rate, static_cast<float> (std::sqrt (2.0 * c.meanSquare)));
        feed (meter, std::vector<float> (tone.begin(), tone.end() - 1));
        EXPECT_EQ (meter.getToneSeconds(), 0.0);
        EXPECT_EQ (meter.getCount(), n - 1);
        meter.process (tone.back(), true);
        EXPECT_EQ (meter.getCount(), 0) << "the block ends on its last sample";
        EXPECT_NEAR (meter.getToneSeconds(), c.seconds, 1e-9);
        EXPECT_EQ (meter.getBand (15).blockEnergy, 0.0);
        EXPECT_EQ (meter.getBand (15).smoothedEnergy > 0.0, c.seconds > 0.0);
    }
}

TEST_P (ToneAnalyserAtRate, inRealTimeTheBandsForgetOverThirtySecondsAndOfflineTheySum)
{
    // 1 kHz fills each block with whole periods, so each block after the first brings the same
    // energy E, and S3 - S2 = d (S2 - S1) for the decay d per block.
    const auto block = testsignals::sine (meter.getBlockLength(), 1000.0, rate, 0.5f);
    for (const bool realtime : {true, false})
    {
        SCOPED_TRACE (realtime);
        meter.prepare (rate);
        double sums[3]{};
        for (auto& sum : sums)
        {
            feed (meter, block, realtime);
            sum = meter.getBand (15).smoothedEnergy;
        }
        const double decay = (sums[2] - sums[1]) / (sums[1] - sums[0]);
        if (realtime)
            EXPECT_NEAR (-0.4 / std::log (decay), 30.0, 0.5) << "time constant, s";
        else
            EXPECT_NEAR (decay, 1.0, 1e-6);
    }
}

TEST (ToneAnalyser, bandsAtOrAbove045OfTheRateAreLeftOut)
{
    const struct
    {
        double rate;
        int enabled;
    } rates[]{{22050.0, 25}, {24000.0, 26}, {32000.0, 27}, {36000.0, 28}, {44100.0, 28}, {192000.0, 28}};
    for (const auto& r : rates)
    {
        mz48::ToneAnalyser meter;
        meter.prepare (r.rate);
        int enabled = 0;
        for (int band = 0; band < bands; ++band)
            enabled += meter.getBand (band).enabled ? 1 : 0;
        EXPECT_EQ (enabled, r.enabled) << r.rate;
        EXPECT_EQ (meter.getBand (r.enabled - 1).enabled, true) << r.rate;
    }
}

namespace
{
/** The figures as the meter should find them from band energies: levels tilted +2 dB per
    octave around 1 kHz, power averages over the bands within 0.95 x lo .. 1.05 x hi, and the
    largest bump between 1.5 and 6.5 kHz against the bands two thirds of an octave either side. */
struct ExpectedTone
{
    float lowDb, lowMidDb, presDb, airDb, peakDb, peakHz;
};

ExpectedTone expectedFrom (const std::array<double, bands>& energy, const std::array<bool, bands>& enabled)
{
    std::array<double, bands> level{};
    for (int i = 0; i < bands; ++i)
        level[static_cast<size_t> (i)] =
            10.0 * std::log10 (energy[static_cast<size_t> (i)]) + 2.0 * std::log2 (centreOf (i) / 1000.0);
    const auto average = [&] (double lo, double hi)
    {
        double sum = 0.0;
        int count = 0;
        for (int i = 0; i < bands; ++i)
            if (enabled[static_cast<size_t> (i)] && centreOf (i) >= 0.95 * lo && centreOf (i) <= 1.05 * hi)
            {
                sum += std::pow (10.0, level[static_cast<size_t> (i)] / 10.0);
                ++count;
            }
        return 10.0 * std::log10 (sum / count);
    };
    const double reference = average (500.0, 2000.0);
    ExpectedTone e{static_cast<float> (average (40.0, 160.0) - reference),
                   static_cast<float> (average (200.0, 400.0) - reference),
                   static_cast<float> (average (2500.0, 5000.0) - reference),
                   static_cast<float> (average (6300.0, 12700.0) - reference),
                   -100.0f,
                   0.0f};
    for (int i = 2; i <= 25; ++i)
    {
        const auto at = [&level] (int b) { return level[static_cast<size_t> (b)]; };
        const double prominence = at (i) - (at (i - 2) + at (i + 2)) / 2.0;
        if (centreOf (i) >= 1500.0 && centreOf (i) <= 6500.0 && enabled[static_cast<size_t> (i + 2)] &&
            prominence > e.peakDb)
        {
            e.peakDb = static_cast<float> (prominence);
            e.peakHz = static_cast<float> (centreOf (i));
        }
    }
    return e;
}
} // namespace

TEST_P (ToneAnalyserAtRate, theFiguresAreBandAveragesAgainstTheReferenceAndTheLargestBump)
{
    // One tone near each band's centre at the level the case gives it, all on multiples of
    // 2.5 Hz so that every 0.4 s block holds whole periods of each and their cross terms cancel.
    const struct
    {
        const char* name;
        double levelsDb[bands];
    } cases[]{
        // Each band at the edge of an average, inside or out, far from the average's others.
        {"edges apart, a bump at 4 kHz",
         {-6, 6, 0, -2, 2, -1, 1, 6, -6, 2, -2, 6, -6, 1, -1, 0, 2, -2, 6, -6, 1, 7, -6, 6, -2, 3, -6, 6}},
        // The lowest candidate wins over a larger bump just under the search.
        {"a bump at 1587 Hz", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // The highest candidate wins over a larger bump just over the search.
        {"a bump at 6350 Hz", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 10, 0, 0, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        meter.prepare (rate);
        std::array<double, bands> energy{};
        std::array<bool, bands> enabled{};
        std::vector<float> mid (static_cast<size_t> (meter.getBlockLength()), 0.0f);
        for (int t = 0; t < bands; ++t)
        {
            const double frequency = 2.5 * std::round (centreOf (t) / 2.5);
            const double amplitude = 0.02 * std::pow (10.0, c.levelsDb[t] / 20.0);
            for (size_t i = 0; i < mid.size(); ++i)
                mid[i] +=
                    static_cast<float> (amplitude * std::sin (twoPi * frequency * static_cast<double> (i) / rate));
            for (int b = 0; b < bands; ++b)
                energy[static_cast<size_t> (b)] += amplitude * amplitude / 2.0 * bandPowerGain (b, frequency, rate);
        }
        for (int b = 0; b < bands; ++b)
            enabled[static_cast<size_t> (b)] = meter.getBand (b).enabled;

        // Offline, so the blocks sum; twenty of them make the first block's ringing-in negligible.
        for (int block = 0; block < 20; ++block)
            feed (meter, mid, false);

        const auto expected = expectedFrom (energy, enabled);
        EXPECT_NEAR (meter.getLowDb(), expected.lowDb, 0.1f);
        EXPECT_NEAR (meter.getLowMidDb(), expected.lowMidDb, 0.1f);
        EXPECT_NEAR (meter.getPresDb(), expected.presDb, 0.1f);
        EXPECT_NEAR (meter.getAirDb(), expected.airDb, 0.1f);
        EXPECT_NEAR (meter.getPeakDb(), expected.peakDb, 0.1f);
        EXPECT_EQ (meter.getPeakHz(), expected.peakHz);
        EXPECT_NEAR (meter.getToneSeconds(), 8.0, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ToneAnalyserAtRate, testing::ValuesIn (metertests::userRates));
