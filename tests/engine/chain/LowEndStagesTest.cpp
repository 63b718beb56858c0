#include "engine/chain/LowEndStages.h"

#include "engine/chain/StageTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace stagetests;

namespace
{
constexpr double q707 = 0.70710678;

/** Prepared front stages with their own sample counter, run in sub-blocks of 32. Settings start
    neutral (every stage at rest); a test turns on the one it looks at. */
struct FrontRun
{
    mz48::LowEndStages stages;
    mz48::StageSettings settings;
    double rate;
    int64_t counter = 0;
    size_t processed = 0;
    bool shelfFrozen = false;   ///< skips the every-16 counts, so TIGHTEN's shelf keeps its design
    std::vector<float> amount;  ///< TIGHTEN's amount after every sample
    std::vector<int> holdLeft;  ///< samples left in the transient hold after every sample
    std::vector<float> applied; ///< TIGHTEN's shelf gain after every sample

    explicit FrontRun (double sampleRate) : rate (sampleRate) { stages.prepare (rate); }

    /** Runs a mono signal on both channels; returns the left output. */
    std::vector<float> run (const std::vector<float>& in)
    {
        std::vector<float> out (in.size());
        for (size_t i = 0; i < in.size(); ++i, ++processed, ++counter)
        {
            if (processed % 32 == 0)
                stages.setUpSubBlock();
            if (shelfFrozen && counter % 16 == 0)
                ++counter;
            float left = in[i], right = in[i];
            stages.process (left, right, counter, settings);
            out[i] = left;
            amount.push_back (stages.getTightenAmountDb());
            holdLeft.push_back (stages.getHoldLeft());
            applied.push_back (stages.getTightenAppliedDb());
        }
        return out;
    }

    int samples (double seconds) const { return static_cast<int> (seconds * rate); }

    /** A constant level, faded in over 20 ms so that it makes no click. */
    std::vector<float> softLevel (float level, double seconds) const
    {
        std::vector<float> x (size_t (samples (seconds)), level);
        const int fade = samples (0.02);
        for (int n = 0; n < fade && n < static_cast<int> (x.size()); ++n)
            x[size_t (n)] *= static_cast<float> (0.5 - 0.5 * std::cos (twoPi * 0.5 * n / fade));
        return x;
    }

    std::vector<float> silence (double seconds) const { return std::vector<float> (size_t (samples (seconds)), 0.0f); }

    /** Gain in dB at f of the (linear) stages as they stand, with a probe tone. */
    double probeDb (double f, double settleSeconds)
    {
        const int count = periodsLength (f, rate, 20), start = samples (settleSeconds);
        const auto in = testsignals::sine (start + count, f, rate, 0.05f);
        const auto out = run (in);
        return toDb (std::abs (phasor (out, f, rate, start, count) / phasor (in, f, rate, start, count)));
    }
};

class LowEndFilters : public testing::TestWithParam<double>
{
};

//==============================================================================
TEST_P (LowEndFilters, theSubsonicHighPassSitsAt25HertzAndMixes)
{
    const double rate = GetParam();
    const auto h25 = rbjHighPass (rate, 25.0, q707);
    for (const float mix : {1.0f, 0.5f})
        for (const double f : {17.5, 25.0, 35.0})
        {
            FrontRun front (rate);
            front.settings.subsonicMix = mix;
            const double expected = toDb (std::abs (1.0 + static_cast<double> (mix) * (response (h25, rate, f) - 1.0)));
            EXPECT_NEAR (front.probeDb (f, 0.3), expected, 0.03) << "mix " << mix << ", " << f << " Hz";
        }
}

TEST_P (LowEndFilters, theHundredHertzBellHasItsCornerAndQ)
{
    // A cut: the sum never rises over the signal, so the bell's clamp stays open.
    const double rate = GetParam();
    const auto bell = rbjPeaking (rate, 100.0, 0.8, -6.0);
    for (const double f : {50.0, 75.0, 100.0, 200.0})
    {
        FrontRun front (rate);
        front.stages.updateBell (-6.0f, true);
        EXPECT_NEAR (front.probeDb (f, 0.2), toDb (std::abs (response (bell, rate, f))), 0.03) << f << " Hz";
    }
}

TEST_P (LowEndFilters, theWeightHarmonicIsTheBandedSecondHarmonicOfTheLowBand)
{
    // For A sin(wt) the low band is A |L(f)|^2 (two 120 Hz low-passes); the harmonic at 2f is
    // that amplitude x weightLevel x 0.5, lowered by TIGHTEN's amount, through 40 Hz high-pass,
    // 80 Hz -6 dB shelf and the two 190 Hz low-passes. It stays far below its clamp's 3.5 %.
    const double rate = GetParam();
    const float weightLevel = 0.02f, amplitude = 0.5f;
    const auto lowBand = rbjLowPass (rate, 120.0, q707);
    for (const float tightenMaxDb : {0.0f, 2.5f})
        for (const double f : {25.0, 50.0, 95.0, 120.0})
        {
            const double f2 = 2.0 * f;
            const double band = std::abs (response (rbjHighPass (rate, 40.0, q707), rate, f2) *
                                          response (rbjLowShelf (rate, 80.0, -6.0, 1.0), rate, f2) *
                                          response (rbjLowPass (rate, 190.0, 0.5411961), rate, f2) *
                                          response (rbjLowPass (rate, 190.0, 1.30656296), rate, f2));
            const double low = std::norm (response (lowBand, rate, f));

            FrontRun front (rate);
            front.settings.weightLevel = weightLevel;
            front.settings.tightenMaxDb = tightenMaxDb;
            // TIGHTEN's shelf held flat: its 0.02 dB steps would modulate the fundamental into 2f.
            front.shelfFrozen = true;
            const int count = periodsLength (f, rate, 20), start = front.samples (0.5);
            const auto out = front.run (testsignals::sine (start + count, f, rate, amplitude));
            double tightenGain = 0.0;
            for (int n = start; n < start + count; ++n)
                tightenGain += std::pow (10.0, -front.amount[size_t (n)] / 20.0) / count;
            EXPECT_LT (tightenGain, tightenMaxDb > 0.0f ? 0.8 : 1.0 + 1e-9);
            const double expected = amplitude * low * weightLevel * 0.5 * tightenGain * band;
            EXPECT_NEAR (toDb (std::abs (phasor (out, f2, rate, start, count))), toDb (expected), 0.15)
                << f << " Hz, TIGHTEN at most " << tightenMaxDb << " dB";
        }
}

TEST_P (LowEndFilters, addedPartsStayWithinTheirMarginsOverTheSignalPeak)
{
    // WEIGHT at its largest level and a 9 dB bell on a full-scale tone both want far more than
    // their clamps allow: the sum rises to 1.035 (WEIGHT) or 1.1 (bell) times the peak and no more.
    const double rate = GetParam();
    struct Case
    {
        const char* name;
        float weightLevel, bellDb;
        double f, margin;
    };
    for (const auto& c : {Case{"weight", 0.399f, 0.0f, 60.0, 1.035}, Case{"bell", 0.0f, 9.0f, 100.0, 1.1}})
    {
        FrontRun front (rate);
        front.settings.weightLevel = c.weightLevel;
        front.stages.updateBell (c.bellDb, true);
        const auto out = front.run (testsignals::sine (front.samples (0.5), c.f, rate, 0.8f));
        float peak = 0.0f;
        for (size_t n = size_t (front.samples (0.25)); n < out.size(); ++n)
            peak = std::max (peak, std::abs (out[n]));
        EXPECT_LE (peak, c.margin * 0.8 * 1.0005) << c.name;
        EXPECT_GE (peak, c.margin * 0.8 * 0.995) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Stage, LowEndFilters, testing::ValuesIn (userRates));

//==============================================================================
class LowEndTightenShelf : public testing::TestWithParam<double>
{
};

TEST_P (LowEndTightenShelf, cutsAndLiftsAsALowShelfAt140Hertz)
{
    // A low tone after silence drives TIGHTEN's amount far above its own 2 s average: the shelf
    // cuts. After a long burst the amount falls faster than the average: the shelf lifts, at most
    // 1.5 dB. The shelf is then held still and probed.
    const double rate = GetParam();
    struct Case
    {
        const char* name;
        double burst, pause;
    };
    for (const auto& c : {Case{"cut", 0.25, 0.0}, Case{"lift", 1.5, 1.2}})
    {
        FrontRun front (rate);
        front.settings.tightenMaxDb = 5.2f;
        front.run (front.softLevel (0.3f, c.burst));
        front.run (front.silence (c.pause));
        const float g = front.stages.getTightenAppliedDb();
        // The shelf follows moves of more than 0.02 dB: the lift stops within that of 1.5 dB.
        const float highest = *std::max_element (front.applied.begin(), front.applied.end());
        if (c.pause > 0.0)
        {
            EXPECT_TRUE (highest <= 1.5f && g >= 1.479f) << c.name << " " << g << ", highest " << highest;
        }
        else
        {
            EXPECT_LT (g, -2.0f) << c.name;
        }

        front.shelfFrozen = true;
        const auto shelf = rbjLowShelf (rate, 140.0, g, 1.0);
        for (const double f : {35.0, 70.0, 140.0, 280.0, 560.0})
            EXPECT_NEAR (front.probeDb (f, 0.1), toDb (std::abs (response (shelf, rate, f))), 0.02)
                << c.name << " " << g << " dB, " << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Stage, LowEndTightenShelf, testing::ValuesIn (userRates));

//==============================================================================
class LowEndTightenAmount : public testing::TestWithParam<double>
{
};

TEST_P (LowEndTightenAmount, aSteadyLevelSettlesOnTheKneeOfItsExcess)
{
    // Settled, the excess x of the fast over the slow low power less 1 dB is 1 dB: ratio 3, knee
    // 6 give 0.6667 x (1 + 3)^2 / 12 = 0.889 dB, and the shelf stands at 0.9 x average - amount.
    // Below -49 dB the slow power is floored at -50 dB: x is the fast power + 50 dB.
    const double rate = GetParam();
    struct Case
    {
        float level;
        double seconds, expected;
    };
    // A level held still passes the two 120 Hz low-passes at their stored DC gain.
    const double lowBandDb = 2.0 * toDb (std::abs (response (rbjLowPass (rate, 120.0, q707), rate, 0.0)));
    const auto knee = [] (double x) {
        return 2.0 * x >= 6.0 ? 2.0 / 3.0 * x : 2.0 * x > -6.0 ? 2.0 / 3.0 * (x + 3.0) * (x + 3.0) / 12.0 : 0.0;
    };
    for (const auto& c : {Case{0.1f, 20.0, knee (1.0)}, Case{0.00316228f, 10.0, -1.0}, Case{0.002f, 10.0, -1.0}})
    {
        FrontRun front (rate);
        front.settings.tightenMaxDb = 4.0f;
        front.run (front.softLevel (c.level, c.seconds));
        const double expected = c.expected >= 0.0 ? c.expected : knee (toDb (c.level) + lowBandDb + 50.0);
        // Single precision stalls the 3 s follower of the slow power up to 3 % short of its goal
        // at 192 kHz, which lifts the settled amount by up to 0.06 dB.
        EXPECT_NEAR (front.stages.getTightenAmountDb(), expected, c.expected >= 0.0 ? 0.06 : 0.02) << c.level;
        // The shelf follows only moves of more than 0.02 dB.
        EXPECT_NEAR (front.stages.getTightenAppliedDb(), -0.1 * front.stages.getTightenAmountDb(), 0.025) << c.level;
    }
}

TEST_P (LowEndTightenAmount, risesIn60MillisecondsToItsLargestAndFallsIn300)
{
    const double rate = GetParam();
    FrontRun front (rate);
    const float maxDb = 2.5f;
    front.settings.tightenMaxDb = maxDb;
    front.run (front.softLevel (0.1f, 0.5));
    EXPECT_NEAR (front.amount.back(), maxDb, 2e-3f); // the float step stalls 1.4e-3 short at 192 kHz
    const int riseFrom = front.samples (0.03);
    EXPECT_NEAR (timeConstant (front.amount, maxDb, maxDb - front.amount[size_t (riseFrom)], rate, riseFrom), 0.060,
                 0.0015);

    // In silence the fast power falls with 25 ms: x drops 10 / ln 10 dB per time constant from
    // its value over the slow power (3 s, about 0.49 s into the level, the fade counted half).
    // The target leaves the largest amount once the knee gives less (x = 3.75 dB), then falls at
    // k dB/s, and the amount (300 ms) is 0.05 dB down k (s - tau (1 - exp (-s / tau))) later.
    const size_t stop = front.amount.size();
    front.run (front.silence (1.0));
    const double dbPerTimeConstant = 10.0 / std::log (10.0), fall = 0.300, lagDb = 0.05;
    const double x = 1.0 - 10.0 * std::log10 (1.0 - std::exp (-0.49 / 3.0));
    // The two 120 Hz sections pass the stop on late by their group delay at DC, 2 x sqrt 2 / (2 pi 120).
    const double lowBandDelay = 2.0 * std::sqrt (2.0) / (twoPi * 120.0);
    const double leavesTheLargest = lowBandDelay + 0.025 * (x - 1.5 * maxDb) / dbPerTimeConstant;
    const double k = 2.0 / 3.0 * dbPerTimeConstant / 0.025;
    double s = 0.0;
    while (k * (s - fall * (1.0 - std::exp (-s / fall))) < lagDb)
        s += 1e-5;
    const float atStop = front.amount[stop - 1];
    const auto down = std::find_if (front.amount.begin() + std::ptrdiff_t (stop), front.amount.end(),
                                    [atStop, lagDb] (float a) { return a < atStop - lagDb; });
    EXPECT_NEAR (static_cast<double> (down - front.amount.begin() - std::ptrdiff_t (stop)) / rate, leavesTheLargest + s,
                 0.002);

    const int fallFrom = static_cast<int> (stop) + front.samples (0.15);
    EXPECT_NEAR (timeConstant (front.amount, 0.0, front.amount[size_t (fallFrom)], rate, fallFrom), fall, 0.006);
}

INSTANTIATE_TEST_SUITE_P (Stage, LowEndTightenAmount, testing::ValuesIn (userRates));

//==============================================================================
class LowEndTransientHold : public testing::TestWithParam<double>
{
};

/** Hold starts (sample indices) and lengths in samples in a trace of holdLeft. */
std::vector<std::pair<int, int>> holds (const std::vector<int>& holdLeft)
{
    std::vector<std::pair<int, int>> found;
    for (size_t n = 0; n < holdLeft.size(); ++n)
        if (holdLeft[n] > 0 && (n == 0 || holdLeft[n - 1] == 0 || holdLeft[n] > holdLeft[n - 1]))
            found.push_back ({static_cast<int> (n), 0});
        else if (holdLeft[n] == 0 && n > 0 && holdLeft[n - 1] > 0)
            found.back().second = static_cast<int> (n) - found.back().first;
    return found;
}

TEST_P (LowEndTransientHold, aKickHoldsTightenFor80MillisecondsThenItRisesIn40)
{
    // A hard step clicks and swells the low band at once: a hold of trunc(0.08 fs) samples
    // (holdLeft counts down to 0 on its last sample), during which the amount stands still;
    // within 8 s of the hold's start the amount rises with 40 ms instead of 60 ms.
    const double rate = GetParam();
    FrontRun front (rate);
    const float maxDb = 2.5f;
    front.settings.tightenMaxDb = maxDb;
    front.run (std::vector<float> (size_t (front.samples (0.4)), 0.1f));
    const auto found = holds (front.holdLeft);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].second, static_cast<int> (0.08 * rate) - 1);
    EXPECT_EQ (front.amount[size_t (found[0].first + found[0].second - 1)], 0.0f);

    const int riseFrom = found[0].first + found[0].second + front.samples (0.01);
    EXPECT_NEAR (timeConstant (front.amount, maxDb, maxDb - front.amount[size_t (riseFrom)], rate, riseFrom), 0.040,
                 0.001);

    // The faster rise lasts 8 s from the hold's start.
    for (const auto& [startSeconds, expected] : {std::pair{7.0, 0.040}, std::pair{9.0, 0.060}})
    {
        const double sinceHold = static_cast<double> (front.amount.size() - size_t (found[0].first)) / rate;
        front.run (front.silence (startSeconds - sinceHold));
        const int from = static_cast<int> (front.amount.size()) + front.samples (0.03);
        front.run (front.softLevel (0.1f, 0.3));
        EXPECT_NEAR (timeConstant (front.amount, maxDb, maxDb - front.amount[size_t (from)], rate, from), expected,
                     0.0015)
            << startSeconds << " s after the hold";
        front.run (front.silence (0.5));
    }
}

TEST_P (LowEndTransientHold, aShortKickEndsItsHoldAfter30MillisecondsAndHoldsAre100Apart)
{
    // 10 ms pulses with hard edges: each clicks and swells the low band. The first holds until
    // 30 ms have passed and the low band has fallen under half its peak; a pulse 85 ms after it
    // starts no hold (spacing 100 ms), one 120 ms after the first does.
    const double rate = GetParam();
    FrontRun front (rate);
    front.settings.tightenMaxDb = 2.5f;
    std::vector<float> pulses (size_t (front.samples (0.3)), 0.0f);
    for (const double at : {0.01, 0.085, 0.13})
        std::fill_n (pulses.begin() + front.samples (at), front.samples (0.01), 0.3f);
    front.run (pulses);

    const auto found = holds (front.holdLeft);
    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0].second, static_cast<int> (0.03 * rate));
    // The third pulse's onset comes about 4 ms into it: the low band's slow follower still
    // remembers the second.
    EXPECT_NEAR ((found[1].first - found[0].first) / rate, 0.12, 0.006);
}

TEST_P (LowEndTransientHold, aHoldEndsEarlyOnceTheLowBandHasFallenUnderHalfItsPeak)
{
    // A hard 10 ms pulse of 0.3 settles on a lower level. The hold's peak is the low band's fast
    // follower (5 ms), about 0.25 here: well under half of it the hold ends after its 30 ms
    // minimum, over half it runs its whole 80 ms.
    const double rate = GetParam();
    struct Case
    {
        float rest;
        int holdSamples;
    };
    for (const auto& c : {Case{0.1f, static_cast<int> (0.03 * rate)}, Case{0.15f, static_cast<int> (0.08 * rate) - 1}})
    {
        FrontRun front (rate);
        front.settings.tightenMaxDb = 2.5f;
        std::vector<float> level (size_t (front.samples (0.2)), c.rest);
        std::fill_n (level.begin(), front.samples (0.01), 0.3f);
        front.run (level);
        const auto found = holds (front.holdLeft);
        ASSERT_EQ (found.size(), 1u) << c.rest;
        EXPECT_EQ (found[0].second, c.holdSamples) << c.rest;
    }
}

INSTANTIATE_TEST_SUITE_P (Stage, LowEndTransientHold, testing::ValuesIn (userRates));

} // namespace
