/*
 * Checks the interpolation filter on its own, first its coefficients and then the peak it reads
 * from one window of samples per channel. Up to 48 kHz the coefficients must equal the Annex's
 * table in single precision. Above that there is no table to compare with, so the tests check
 * length, gain and symmetry instead.
 */
#include "engine/meters/TruePeakFilter.h"

#include "engine/meters/MeterTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using metertests::annexPhases;

TEST (TruePeakFilter, upTo48kHzItIsTheAnnexsOwnInterpolator)
{
    // Kept oldest sample first, so phase p read backwards is the Annex's phase p.
    const mz48::TruePeakFilter filters[]{mz48::TruePeakFilter(), mz48::TruePeakFilter (8000.0),
                                         mz48::TruePeakFilter (22050.0), mz48::TruePeakFilter (44100.0),
                                         mz48::TruePeakFilter (48000.0)};
    for (const auto& filter : filters)
    {
        // The loops below index by this length, so a mismatch has to end the test here.
        ASSERT_EQ (filter.getTapsPerPhase(), 12);
        for (int p = 0; p < 4; ++p)
            for (int k = 0; k < 12; ++k)
                EXPECT_EQ (filter.getPhase (p)[11 - k], static_cast<float> (annexPhases[p][k])) << p << ", " << k;
    }
}

TEST (TruePeakFilter, aboveItKeepsTheAnnexsSpanWithUnityGainPhasesInMirrorPairs)
{
    // 12 taps at 48 kHz, 24 at 96 kHz and 48 at 192 kHz all span 0.25 ms; 48000.1 sits just past
    // the switch to the longer filter.
    const struct
    {
        double rate;
        int taps;
    } rates[]{{48000.1, 24}, {88200.0, 24}, {96000.0, 24}, {176400.0, 48}, {192000.0, 48}};

    for (const auto& r : rates)
    {
        SCOPED_TRACE (r.rate);
        const mz48::TruePeakFilter filter (r.rate);
        ASSERT_EQ (filter.getTapsPerPhase(), r.taps);
        for (int p = 0; p < 4; ++p)
        {
            double sum = 0.0;
            for (int k = 0; k < r.taps; ++k)
            {
                sum += filter.getPhase (p)[k];
                // A linear-phase filter: phase p backwards is phase 3 - p.
                EXPECT_FLOAT_EQ (filter.getPhase (p)[k], filter.getPhase (3 - p)[r.taps - 1 - k]);
            }
            // A constant input comes out multiplied by the sum of the coefficients. The Annex's
            // own phase 0 sums to about 1.0016, so this tolerance suits only the longer filters.
            EXPECT_NEAR (sum, 1.0, 1e-6) << "phase " << p << " passes 0 Hz at unity";
        }
    }
}

TEST (TruePeakFilter, thePeakIsTheLargestOfBothChannelsPhasesAndCentreSamples)
{
    const mz48::TruePeakFilter filter;
    const int taps = filter.getTapsPerPhase();

    // A lone sample at either centre position reads as itself, on either channel.
    for (const int at : {taps / 2 - 1, taps / 2})
    {
        SCOPED_TRACE (at);
        std::vector<float> click (static_cast<size_t> (taps), 0.0f), zeros (click.size(), 0.0f);
        // The largest coefficient is 0.972, so the phases alone would read at most 0.486; an exact
        // 0.5 shows that the centre sample itself counts, by magnitude.
        click[static_cast<size_t> (at)] = -0.5f;
        EXPECT_EQ (filter.interpolatedPeak (click.data(), zeros.data()), 0.5f);
        EXPECT_EQ (filter.interpolatedPeak (zeros.data(), click.data()), 0.5f);
    }

    // A sine whose crest lies between the centre samples: the phases find more than either.
    std::vector<float> between (static_cast<size_t> (taps)), zeros (between.size(), 0.0f);
    for (int k = 0; k < taps; ++k)
        between[static_cast<size_t> (k)] =
            static_cast<float> (std::cos (metertests::twoPi / 8.0 * (k - (taps / 2 - 0.5))));
    const float peak = filter.interpolatedPeak (zeros.data(), between.data());
    // The samples either side of the crest are cos (pi / 8) = 0.924, so the peak has to pass
    // 0.974, which only an interpolated value can do.
    EXPECT_GT (peak, between[static_cast<size_t> (taps / 2)] + 0.05f);
    EXPECT_NEAR (peak, 1.0f, 0.01f);
}
