#include "engine/meters/TruePeakMeter.h"

#include "engine/meters/MeterTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

double dB (double linear)
{
    return 20.0 * std::log10 (linear);
}

double sinc (double t)
{
    return std::abs (t) < 1.0e-12 ? 1.0 : std::sin (twoPi / 2.0 * t) / (twoPi / 2.0 * t);
}

std::vector<float> generate (int length, const std::function<double (int)>& sample)
{
    std::vector<float> out (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t> (i)] = static_cast<float> (sample (i));
    return out;
}

/** The steady true peak of a periodic signal: its first 48 samples fill the history and
    their onset does not count. */
float steadyPeak (const std::vector<float>& signal)
{
    mz48::TruePeakMeter meter;
    meter.process (signal.data(), 48);
    return meter.process (signal.data() + 48, static_cast<int> (signal.size()) - 48);
}
} // namespace

TEST (TruePeakMeter, knownSignalsReadTheirPeaksBetweenTheSamples)
{
    const struct
    {
        const char* name;
        std::function<double (int)> sample;
        double expectedDb;
        double toleranceDb;
    } cases[]{
        // Samples at +-0.707, the crests between them: 0 dBTP (BS.1770's filter reads +0.045).
        {"full-scale sine at fs/4, 45 degrees", [] (int i) { return std::sin (twoPi * i / 4.0 + twoPi / 8.0); }, 0.045,
         0.005},
        {"full-scale sine at fs/4, 0 degrees", [] (int i) { return std::sin (twoPi * i / 4.0); }, 0.0, 0.005},
        {"sine at fs/6, 30 degrees, -6 dBFS", [] (int i) { return 0.5 * std::sin (twoPi * i / 6.0 + twoPi / 12.0); },
         dB (0.5), 0.3},
        {"997 Hz at 48 kHz, -6 dBFS", [] (int i) { return 0.5 * std::sin (twoPi * 997.0 * i / 48000.0); }, dB (0.5),
         0.02},
        {"19 kHz at 44.1 kHz, -1 dBFS",
         [] (int i) { return std::pow (10.0, -1.0 / 20.0) * std::sin (twoPi * 19000.0 * i / 44100.0 + 1.0); }, -1.0,
         0.2},
        // At the Nyquist rate the filter passes only 0.91, but the samples themselves count.
        {"alternating 0.9", [] (int i) { return i % 2 == 0 ? 0.9 : -0.9; }, dB (0.9), 1e-5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (dB (steadyPeak (generate (4800, c.sample))), c.expectedDb, c.toleranceDb);
    }
}

TEST (TruePeakMeter, aLoneSampleReadsAsItself)
{
    // The filter alone would read a click at 0.972 of its height.
    mz48::TruePeakMeter meter;
    const auto click = generate (64, [] (int i) { return i == 20 ? -1.0 : 0.0; });
    EXPECT_EQ (meter.process (click.data(), 64), 1.0f);
}

TEST (TruePeakMeter, anySplitOfTheSamplesMeasuresTheSame)
{
    const auto signal = generate (
        1000, [] (int i) { return 0.8 * std::sin (twoPi * 11025.0 * i / 44100.0 + 0.3) + 0.1 * std::sin (i); });
    mz48::TruePeakMeter whole;
    const float expected = whole.process (signal.data(), 1000);

    for (const int piece : {1, 5, 12, 13, 333})
    {
        SCOPED_TRACE (piece);
        mz48::TruePeakMeter split;
        float peak = 0.0f;
        for (int offset = 0; offset < 1000; offset += piece)
            peak = std::max (peak, split.process (signal.data() + offset, std::min (piece, 1000 - offset)));
        EXPECT_EQ (peak, expected);
    }
}

TEST (TruePeakMeter, aResetForgetsTheHistoryAndNoSamplesReadZero)
{
    mz48::TruePeakMeter meter;
    const auto loud = generate (10, [] (int i) { return i % 2 == 0 ? 1.0 : -1.0; });
    const std::vector<float> zeros (24);
    meter.process (loud.data(), 10);
    EXPECT_GT (meter.process (zeros.data(), 24), 0.1f) << "the filter rings on after the signal";

    meter.process (loud.data(), 10);
    meter.reset();
    EXPECT_EQ (meter.process (zeros.data(), 24), 0.0f);
    EXPECT_EQ (meter.process (loud.data(), 0), 0.0f);
}

TEST (TruePeakMeter, aboveFortyEightKilohertzTheFilterKeepsTheAnnexsSpanInTime)
{
    const struct
    {
        double rate;
        int taps;
    } rates[]{{22050.0, 12}, {44100.0, 12},  {48000.0, 12},  {88200.0, 24},
              {96000.0, 24}, {176400.0, 48}, {192000.0, 48}, {384000.0, 48}};
    for (const auto& r : rates)
        EXPECT_EQ (mz48::TruePeakMeter (r.rate).getTapsPerPhase(), r.taps) << r.rate;
    EXPECT_EQ (mz48::TruePeakMeter().getTapsPerPhase(), 12);

    // A band-limited click that peaks at 1 halfway between two samples (0.637 each), its
    // spectrum flat up to the Nyquist frequency, like the overshoot of a soft clip: the Annex's
    // filter, whose transition begins well under the Nyquist frequency, reads it 0.8 dB low;
    // the longer filter of the higher rates, 0.15 dB closer.
    const auto click = generate (201, [] (int i) { return sinc (i - 100.5); });
    const double annexDb = dB (mz48::TruePeakMeter().process (click.data(), 201));
    const double longerDb = dB (mz48::TruePeakMeter (96000.0).process (click.data(), 201));
    EXPECT_NEAR (annexDb, -0.80, 0.01);
    EXPECT_GT (longerDb, annexDb + 0.1); // -0.65 dB
    EXPECT_LT (longerDb, 0.1);

    // Where both see the signal well they agree, and the samples' own peak still counts.
    const auto mid = generate (9600, [] (int i) { return 0.5 * std::sin (twoPi * 1000.0 * i / 96000.0); });
    EXPECT_NEAR (dB (mz48::TruePeakMeter (96000.0).process (mid.data(), 9600)), dB (0.5), 0.01);
    mz48::TruePeakMeter longest (192000.0);
    const auto lone = generate (200, [] (int i) { return i == 100 ? 0.25 : 0.0; });
    EXPECT_EQ (longest.process (lone.data(), 200), 0.25f);
}

TEST (TruePeakMeter, upTo48kHzItReadsWhatTheAnnexsFilterReads)
{
    // Noise and a near-Nyquist tone, whose peaks lie between the samples, against the Annex's
    // filter worked out here in double.
    const std::vector<float> signals[]{testsignals::noise (4000, 0.8f, 11),
                                       generate (4000, [] (int i) { return 0.7 * std::sin (twoPi * 0.41 * i + 0.4); })};
    for (const double rate : {44100.0, 48000.0})
        for (const auto& signal : signals)
        {
            SCOPED_TRACE (rate);
            mz48::TruePeakMeter meter (rate);
            const float measured = meter.process (signal.data(), static_cast<int> (signal.size()));
            EXPECT_NEAR (measured, metertests::annexTruePeak (signal), 2e-6);
        }
}

TEST (TruePeakMeter, aPeakBetweenTwoSamplesCountsOnceHalfTheFilterHasFollowed)
{
    // A band-limited click that peaks halfway between samples 100 and 101.
    const auto click = generate (400, [] (int i) { return sinc (i - 100.5); });
    const struct
    {
        double rate;
        int half;
    } rates[]{{44100.0, 6}, {48000.0, 6}, {96000.0, 12}, {192000.0, 24}};

    for (const auto& r : rates)
    {
        SCOPED_TRACE (r.rate);
        const auto peakOfFirst = [&] (int n)
        {
            mz48::TruePeakMeter meter (r.rate);
            return meter.process (click.data(), n);
        };
        const int needed = 101 + r.half; // up to sample 100 + half
        EXPECT_LT (peakOfFirst (needed - 1), 0.7f) << "only the samples' own 0.64 so far";
        EXPECT_GT (peakOfFirst (needed), 0.9f);
    }
}
