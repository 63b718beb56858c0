#include "engine/chain/DeHarsh.h"
#include "engine/chain/EndStageTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <array>

using namespace endstage;

namespace
{

const double centres[3]{2500.0, 3400.0, 4600.0};
constexpr double bedHz = 300.0;
constexpr double toneChange = 12.0; ///< s: the baselines have forgotten where they were seeded

/** The mid-only signal (left = right) through a prepared DE-HARSH, with each every-16 round's
    cuts and applied cuts kept. */
struct DeHarshRun
{
    double rate;
    mz48::DeHarsh deHarsh;
    mz48::StageSettings settings;
    std::vector<float> in, out;
    std::vector<std::array<float, 3>> cuts, applied; ///< after each every-16 sample

    DeHarshRun (double sampleRate, float maxDb, double seconds) : rate (sampleRate)
    {
        deHarsh.prepare (rate);
        settings.deHarshMaxDb = maxDb;
        in.assign (static_cast<size_t> (samplesIn (seconds, rate)), 0.0f);
    }

    /** A tone from `from` to `to` (s), faded in over `fade` s: the ring of an abrupt start
        would stay in the band powers and, at the start, seed the baselines high. */
    void add (double hz, float amplitude, double from, double to = 1.0e9, double fade = 0.002)
    {
        const auto tone = testsignals::sine (static_cast<int> (in.size()), hz, rate, amplitude);
        const auto start = static_cast<size_t> (samplesIn (from, rate)),
                   faded = static_cast<size_t> (samplesIn (fade, rate));
        for (size_t i = start; i < in.size() && i < static_cast<size_t> (to * rate); ++i)
            in[i] += tone[i] * std::min (1.0f, static_cast<float> (i - start + 1) / static_cast<float> (faded + 1));
    }

    /** The 300 Hz bed, long enough before `toneChange` for the baselines to have learnt it. */
    void addBed (float amplitude) { add (bedHz, amplitude, 0.0, 1.0e9, 0.02); }

    void run()
    {
        out.resize (in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            float left = in[i], right = in[i], removedLeft = 0.0f, removedRight = 0.0f;
            const bool every16 = (i & 15) == 0;
            deHarsh.process (left, right, every16, settings, removedLeft, removedRight);
            out[i] = left;
            if (every16)
            {
                cuts.push_back ({deHarsh.getCutDb (0), deHarsh.getCutDb (1), deHarsh.getCutDb (2)});
                applied.push_back ({deHarsh.getAppliedDb (0), deHarsh.getAppliedDb (1), deHarsh.getAppliedDb (2)});
            }
        }
    }

    /** The every-16 round at or just after time t. */
    size_t round (double t) const { return static_cast<size_t> (samplesIn (t, rate) + 15) / 16; }
};

/** The power a band's detector (band-pass, Q 2, 0 dB peak) and the reference (high-pass
    150 Hz, Q 0.707) see of tones of the given levels, in dB relative to each other. */
double relativeLevel (int band, const std::vector<std::pair<double, double>>& tones, double rate)
{
    double bandPower = 0.0, referencePower = 0.0;
    for (const auto& [hz, amplitude] : tones)
    {
        bandPower += std::norm (bandPass (centres[band], 2.0, rate).at (hz, rate) * amplitude);
        referencePower += std::norm (highPass (150.0, 0.70710678, rate).at (hz, rate) * amplitude);
    }
    return 10.0 * std::log10 (bandPower / referencePower);
}

/** A tone the baselines learn for 12 s, then a second tone of the same level in its place
    (the two crossfaded over 2 ms), run for `after` s more. */
DeHarshRun toneSwitch (double rate, double fromHz, double toHz, double after)
{
    const double fade = 0.002;
    DeHarshRun run (rate, 30.0f, toneChange + after);
    run.add (fromHz, 0.3f, 0.0, toneChange + fade, 0.02);
    run.add (toHz, 0.3f, toneChange, 1.0e9, fade);
    const auto start = static_cast<size_t> (samplesIn (toneChange, rate)),
               end = static_cast<size_t> (samplesIn (toneChange + fade, rate));
    for (size_t i = start; i < end; ++i)
        run.in[i] -= 0.3f * static_cast<float> (std::sin (twoPi * fromHz * static_cast<double> (i) / rate) *
                                                static_cast<double> (i - start) / static_cast<double> (end - start));
    run.run();
    return run;
}

/** How much a band's level relative to the reference rises from one tone to another. */
double riseOf (int band, double fromHz, double toHz, double rate)
{
    return relativeLevel (band, {{toHz, 1.0}}, rate) - relativeLevel (band, {{fromHz, 1.0}}, rate);
}

//==============================================================================
struct ExcessCase
{
    double rate;
    double fromHz, toHz; ///< the tone the baselines learn, and the one that replaces it
};

std::ostream& operator<< (std::ostream& os, const ExcessCase& c)
{
    return os << c.fromHz << " Hz, then " << c.toHz << " Hz, at " << c.rate << " Hz";
}

class DeHarshExcess : public testing::TestWithParam<ExcessCase>
{
};

TEST_P (DeHarshExcess, eachBandCutsPointSixDecibelPerDecibelItRisesOverSixAboveItsBaseline)
{
    // The baselines learn one tone for 12 s (from the level they were seeded with at the start);
    // a second tone then replaces it, and each band's level relative to everything above
    // 150 Hz rises by what its own detector and the reference let through of each. The cut
    // peaks about 150 ms on, when the powers have risen and the baselines have moved
    // 1 - exp(-0.15 / 3) of the way; after that it falls with them.
    const auto& c = GetParam();
    const auto run = toneSwitch (c.rate, c.fromHz, c.toHz, 0.3);
    for (size_t band = 0; band < 3; ++band)
    {
        float largest = 0.0f;
        for (auto i = run.round (toneChange); i < run.cuts.size(); ++i)
            largest = std::max (largest, run.cuts[i][band]);
        const auto b = static_cast<int> (band);
        const double rise = riseOf (b, c.fromHz, c.toHz, c.rate);
        const double expected = std::max (0.0, 0.6 * (rise * std::exp (-0.15 / 3.0) - 6.0));
        EXPECT_NEAR (largest, expected, 0.15) << "band " << band << ", rise " << rise;
    }
}

std::vector<ExcessCase> excessCases()
{
    std::vector<ExcessCase> cases;
    for (const double rate : {44100.0, 192000.0})
        for (const double to : centres)
            cases.push_back ({rate, 1000.0, to});
    cases.push_back ({48000.0, 1500.0, 3400.0});
    cases.push_back ({96000.0, 2000.0, 2500.0});
    cases.push_back ({88200.0, 7000.0, 4600.0});
    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesAndTones, DeHarshExcess, testing::ValuesIn (excessCases()));

//==============================================================================
class DeHarshCuts : public testing::TestWithParam<double>
{
};

TEST_P (DeHarshCuts, threeBellsOfQOnePointTwoAtTheBandCentresShareOneAndAHalfTimesTheLargestCut)
{
    // Faint probes from the start, loud resonances at the three centres from 0.5 s: every band
    // asks for its largest cut, the three together get 1.5 times that.
    const double rate = GetParam();
    const float maxDb = 4.0f;
    DeHarshRun run (rate, maxDb, toneChange + 0.2);
    run.addBed (0.2f);
    const double probes[]{1500.0, 2900.0, 3900.0, 5500.0, 8000.0};
    for (const double hz : probes)
        run.add (hz, 0.005f, 0.0);
    for (const double hz : centres)
        run.add (hz, 0.2f, toneChange);
    run.run();

    const auto first = run.round (toneChange + 0.1), last = run.round (toneChange + 0.2) - 1;
    const auto cuts = run.cuts[last];
    EXPECT_NEAR (cuts[0] + cuts[1] + cuts[2], 1.5f * maxDb, 1e-5f);
    ASSERT_EQ (run.applied[first], run.applied[last]) << "the bells moved while they were measured";

    const int start = samplesIn (toneChange + 0.1, rate), window = samplesIn (0.1, rate);
    std::vector<double> frequencies (std::begin (probes), std::end (probes));
    frequencies.insert (frequencies.end(), std::begin (centres), std::end (centres));
    for (const double hz : frequencies)
    {
        Complex expected = 1.0;
        for (int band = 0; band < 3; ++band)
            expected *=
                peakingBell (centres[band], 1.2, -run.applied[last][static_cast<size_t> (band)], rate).at (hz, rate);
        const Complex measured = toneGain (run.in, run.out, start, window, hz, rate);
        EXPECT_NEAR (decibels (std::abs (measured)), decibels (std::abs (expected)), 0.02) << hz << " Hz";
        EXPECT_NEAR (std::arg (measured / expected), 0.0, 0.003) << hz << " Hz";
    }
}

TEST_P (DeHarshCuts, aCutOpensWithTenMillisecondsAndClosesWithOneHundredFifty)
{
    // A loud resonance asks every band for the largest cut at once: each moves towards it with
    // 10 ms until the three reach 1.5 times that together, at about half of it each (10 ms x
    // ln 2 in).
    // A far louder 500 Hz tone then takes the bands' relative levels down at once, and the cuts
    // close with 150 ms, each bell following its cut in steps over 0.05 dB, bypassed under that.
    const double rate = GetParam();
    const float maxDb = 2.0f;
    DeHarshRun run (rate, maxDb, toneChange + 0.8);
    run.addBed (0.3f);
    run.add (centres[0], 1.0f, toneChange, 1.0e9, 0.0);
    run.add (500.0, 30.0f, toneChange + 0.3, 1.0e9, 0.0);
    run.run();

    std::vector<double> band0, sum;
    for (const auto& c : run.cuts)
    {
        band0.push_back (c[0]);
        sum.push_back (c[0] + c[1] + c[2]);
    }
    const int opened = firstCrossing (sum, static_cast<int> (run.round (toneChange)), 1.5 * maxDb - 1e-3, false);
    ASSERT_GT (opened, 0);
    EXPECT_NEAR (opened * 16 / rate - toneChange, 0.010 * std::log (2.0), 0.0006);

    const auto closing = static_cast<int> (run.round (toneChange + 0.3));
    const double open = band0[static_cast<size_t> (closing - 1)];
    const int closed = firstCrossing (band0, closing, open / std::exp (1.0), true);
    ASSERT_GT (closed, 0);
    EXPECT_NEAR ((closed - closing) * 16 / rate, 0.150, 0.150 * 0.03);

    // (While the sum is capped, bands 0 and 1 keep the bells of their uncapped step.)
    for (auto i = static_cast<size_t> (closing); i < run.cuts.size(); ++i)
        for (size_t band = 0; band < 3; ++band)
        {
            const float cut = run.cuts[i][band], bell = run.applied[i][band];
            ASSERT_TRUE (cut < 0.05f ? bell == 0.0f : std::abs (bell - cut) <= 0.05f + 1e-6f)
                << "round " << i << " band " << band << ": cut " << cut << ", bell " << bell;
        }
}

INSTANTIATE_TEST_SUITE_P (Rates, DeHarshCuts, testing::Values (44100.0, 48000.0, 96000.0, 192000.0));

//==============================================================================
class DeHarshBaseline : public testing::TestWithParam<double>
{
};

TEST_P (DeHarshBaseline, followsTheBandsLevelWithThreeSeconds)
{
    // After the tone changes the baseline catches up with 3 s, every 16 samples, so the excess
    // and the cut fade; the cut follows its falling target with the 150 ms release. When it
    // has fallen to half its peak, against those rules with the rise taken at once.
    const double rate = GetParam();
    const auto run = toneSwitch (rate, 1000.0, centres[0], 1.6);
    const double rise = riseOf (0, 1000.0, centres[0], rate);
    const double baselineCoeff = std::exp (-16.0 / (3.0 * rate)), releaseCoeff = std::exp (-16.0 / (0.15 * rate));
    const double attackCoeff = std::exp (-16.0 / (0.01 * rate));

    std::vector<double> model, measured;
    double baseline = 0.0, cut = 0.0;
    for (auto i = run.round (toneChange); i < run.cuts.size(); ++i)
    {
        baseline += (rise - baseline) * (1.0 - baselineCoeff);
        const double target = std::max (0.0, 0.6 * (rise - baseline - 6.0));
        cut = target + (cut - target) * (target > cut ? attackCoeff : releaseCoeff);
        model.push_back (cut);
        measured.push_back (run.cuts[i][0]);
    }
    // From the peak (which the real powers reach later) to half of it.
    const auto peakToHalf = [rate] (const std::vector<double>& cuts)
    {
        const auto peak = static_cast<int> (std::max_element (cuts.begin(), cuts.end()) - cuts.begin());
        const int half = firstCrossing (cuts, peak, 0.5 * cuts[static_cast<size_t> (peak)], true);
        EXPECT_GT (half, 0);
        return (half - peak) * 16 / rate;
    };
    EXPECT_NEAR (peakToHalf (measured), peakToHalf (model), 0.05);
}

INSTANTIATE_TEST_SUITE_P (Rates, DeHarshBaseline, testing::Values (44100.0, 192000.0));

//==============================================================================
struct EventCase
{
    double rate;
    double hz;     ///< of the resonance
    double burst;  ///< s it lasts
    int events[3]; ///< counted per band
    float harshestHz;
    float amplitude = 1.0f; ///< of the resonance, over a bed of 0.3
};

class DeHarshEvents : public testing::TestWithParam<EventCase>
{
};

TEST_P (DeHarshEvents, aBandSixteenDecibelsOverItsBaselineFor80MillisecondsIsOneEvent)
{
    // A resonance over the 300 Hz bed; a far louder 500 Hz tone ends the burst at once. The
    // resonance of 0.155 is where the 2500 Hz band's excess reaches 16 dB: 0.17 and 0.141 lie
    // 0.8 dB over and under it.
    const auto& c = GetParam();
    DeHarshRun run (c.rate, 4.0f, toneChange + 0.3 + c.burst);
    run.addBed (0.3f);
    run.add (c.hz, c.amplitude, toneChange, toneChange + c.burst, 0.0);
    run.add (500.0, 30.0f, toneChange + c.burst, 1.0e9, 0.0);
    run.run();

    for (int band = 0; band < 3; ++band)
        EXPECT_EQ (run.deHarsh.getHarshEvents (band), c.events[band]) << "band " << band;
    EXPECT_EQ (run.deHarsh.harshestBandHz(), c.harshestHz);
}

const EventCase eventCases[]{
    {44100.0, 2500.0, 0.07, {0, 0, 0}, 0.0f},           {44100.0, 2500.0, 0.09, {1, 1, 1}, 2500.0f},
    {192000.0, 2500.0, 0.07, {0, 0, 0}, 0.0f},          {192000.0, 2500.0, 0.09, {1, 1, 1}, 2500.0f},
    {48000.0, 2500.0, 0.5, {1, 1, 1}, 2500.0f},         {48000.0, 4600.0, 0.2, {0, 1, 1}, 3400.0f},
    {96000.0, 4600.0, 0.2, {0, 1, 1}, 3400.0f},         {48000.0, 2500.0, 0.2, {1, 0, 0}, 2500.0f, 0.17f},
    {192000.0, 2500.0, 0.2, {1, 0, 0}, 2500.0f, 0.17f}, {48000.0, 2500.0, 0.2, {0, 0, 0}, 0.0f, 0.141f},
    {192000.0, 2500.0, 0.2, {0, 0, 0}, 0.0f, 0.141f},
};

INSTANTIATE_TEST_SUITE_P (Bursts, DeHarshEvents, testing::ValuesIn (eventCases));

TEST (DeHarshEventRate, isPerMinuteOfWhatWasHeardAndZeroInTheFirstSecond)
{
    DeHarshRun run (48000.0, 4.0f, toneChange + 0.4);
    run.addBed (0.3f);
    run.add (centres[2], 1.0f, toneChange, toneChange + 0.1, 0.0);
    run.add (500.0, 30.0f, toneChange + 0.1, 1.0e9, 0.0);
    run.run();
    const double events =
        run.deHarsh.getHarshEvents (0) + run.deHarsh.getHarshEvents (1) + run.deHarsh.getHarshEvents (2);
    ASSERT_GT (events, 0.0);
    EXPECT_EQ (run.deHarsh.harshPerMinuteOver (1.0), 0.0f);
    EXPECT_FLOAT_EQ (run.deHarsh.harshPerMinuteOver (30.0), static_cast<float> (events * 2.0));
    run.deHarsh.resetEvents();
    EXPECT_EQ (run.deHarsh.harshPerMinuteOver (30.0), 0.0f);
    EXPECT_EQ (run.deHarsh.harshestBandHz(), 0.0f);
}

} // namespace
