#include "engine/chain/Glue.h"

#include "engine/chain/StageTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace stagetests;

namespace
{
/** A prepared GLUE at one setting, run in sub-blocks of 32 as the chain runs it. */
struct GlueRun
{
    mz48::Glue glue;
    mz48::StageSettings settings;
    double rate;
    std::vector<float> fast, slow; ///< the two reductions after every sample

    GlueRun (double sampleRate, float glueAmount, float sideLowCutMix) : rate (sampleRate)
    {
        settings.glueAmount = glueAmount;
        settings.sideLowCutMix = sideLowCutMix;
        glue.prepare (rate);
    }

    /** Runs the pair in place. */
    void run (std::vector<float>& left, std::vector<float>& right)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            if (i % 32 == 0)
                glue.setUpSubBlock (settings);
            glue.process (left[i], right[i]);
            fast.push_back (glue.getFastDb());
            slow.push_back (glue.getSlowDb());
        }
    }

    /** Runs a mono signal (side 0) and returns the left output. */
    std::vector<float> runMono (const std::vector<float>& in)
    {
        auto left = in, right = in;
        run (left, right);
        return left;
    }

    /** Runs a pure side signal (left = -right = in) and returns the left output. */
    std::vector<float> runSide (const std::vector<float>& in)
    {
        auto left = in, right = in;
        for (auto& x : right)
            x = -x;
        run (left, right);
        return left;
    }

    int samples (double seconds) const { return static_cast<int> (seconds * rate); }
};

/** The reduction of the designed static curve for a detector level in dB: threshold
    -20 - 3 x amount, 1.5 dB under it, ratio 2 with a 6 dB knee, at most 1.6 x amount. */
double designedReductionDb (double detectorDb, double amount)
{
    const double over = detectorDb + 20.0 + 3.0 * amount - 1.5, slope = 0.5, knee = 6.0;
    double r = 0.0;
    if (2.0 * over >= knee)
        r = slope * over;
    else if (2.0 * over > -knee)
        r = slope * (over + knee / 2.0) * (over + knee / 2.0) / (2.0 * knee);
    return std::min (r, 1.6 * amount);
}

/** Amplitude of a tone of frequency f whose detector level (after the 90 Hz high-pass) is
    overDb above the threshold point of the amount. */
float amplitudeFor (double overDb, double amount, double f, double rate)
{
    const double detectorDb = overDb - 20.0 - 3.0 * amount + 1.5;
    const double pass = std::abs (response (rbjHighPass (rate, 90.0, 0.70710678), rate, f));
    return static_cast<float> (std::sqrt (2.0) * std::pow (10.0, detectorDb / 20.0) / pass);
}

double toneDetectorDb (float amplitude, double f, double rate)
{
    const double pass = std::abs (response (rbjHighPass (rate, 90.0, 0.70710678), rate, f));
    return 10.0 * std::log10 (0.5 * amplitude * amplitude * pass * pass);
}

//==============================================================================
struct CurveCase
{
    const char* name;
    float amount;
    double overDb;   ///< detector level over the threshold point, or 0 with a fixed amplitude
    float amplitude; ///< fixed tone amplitude, or 0 to use overDb
    bool side;       ///< the tone on the side instead of the mid
};

const CurveCase curveCases[] = {
    {"belowTheKnee", 2.0f, -4.0, 0.0f, false},
    {"kneeMiddle", 2.0f, 0.0, 0.0f, false},
    {"kneeTop", 2.0f, 2.5, 0.0f, false},
    {"slopeOfRatio2", 2.0f, 5.0, 0.0f, false},
    {"amount1", 1.0f, 2.5, 0.0f, false},
    {"amount4", 4.0f, 9.0, 0.0f, false},
    {"fullScaleIsLimited", 2.0f, 0.0, 1.0f, false},
    {"sideIsDetected", 2.0f, 5.0, 0.0f, true},
};

class GlueCurve : public testing::TestWithParam<AtRate<CurveCase>>
{
};

TEST_P (GlueCurve, aSteadyToneIsReducedByItsDesignedCurve)
{
    const auto [c, rate] = GetParam();
    const double f = 1000.0;
    const float amplitude = c.amplitude > 0.0f ? c.amplitude : amplitudeFor (c.overDb, c.amount, f, rate);
    // Pure side: the side low cut at 1 kHz passes 0.9999, the detector sees S^2 in full.
    const double expected = designedReductionDb (toneDetectorDb (amplitude, f, rate), c.amount);

    GlueRun glue (rate, c.amount, 1.0f);
    const auto in = testsignals::sine (glue.samples (2.5), f, rate, amplitude);
    const auto out = c.side ? glue.runSide (in) : glue.runMono (in);

    EXPECT_NEAR (glue.glue.getFastDb(), expected, 0.03);
    EXPECT_NEAR (glue.glue.getSlowDb(), expected, 0.03);
    const int count = periodsLength (f, rate, 200), start = static_cast<int> (in.size()) - count;
    const double gainDb = toDb (std::abs (phasor (out, f, rate, start, count) / phasor (in, f, rate, start, count)));
    EXPECT_NEAR (gainDb, -expected, 0.03);
}

INSTANTIATE_TEST_SUITE_P (Stage, GlueCurve, testing::ValuesIn (atEveryRate (curveCases)), nameAtRate<CurveCase>);

//==============================================================================
class GlueDetector : public testing::TestWithParam<double>
{
};

TEST_P (GlueDetector, listensToTheMidAboveNinetyHertz)
{
    // Amount 4: threshold point -30.5 dB; a tone of 0.15 is 11 dB over it before the high-pass.
    const double rate = GetParam();
    for (const double f : {90.0, 135.0, 180.0})
    {
        GlueRun glue (rate, 4.0f, 1.0f);
        glue.runMono (testsignals::sine (glue.samples (2.5), f, rate, 0.15f));
        const double expected = designedReductionDb (toneDetectorDb (0.15f, f, rate), 4.0);
        // The 2f ripple of the 20 ms detector lifts the reduction by up to 0.07 dB at 90 Hz.
        EXPECT_NEAR (glue.glue.getReductionDb(), expected, 0.1) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Stage, GlueDetector, testing::ValuesIn (userRates));

//==============================================================================
class GlueSideLowCut : public testing::TestWithParam<double>
{
};

TEST_P (GlueSideLowCut, theSideLosesItsLowEndThroughTwoSectionsAt130Hertz)
{
    const double rate = GetParam();
    const auto design = rbjHighPass (rate, 130.0, 0.70710678);
    for (const float mix : {1.0f, 0.5f})
        for (const double f : {65.0, 130.0, 260.0})
        {
            // Amount 0: no reduction, so the left output is the side after the cut.
            GlueRun glue (rate, 0.0f, mix);
            const auto in = testsignals::sine (glue.samples (0.5), f, rate, 0.1f);
            const auto out = glue.runSide (in);
            const int count = periodsLength (f, rate, 20), start = static_cast<int> (in.size()) - count;
            const auto h = response (design, rate, f);
            const double expected = toDb (std::abs (1.0 + static_cast<double> (mix) * (h * h - 1.0)));
            const double measured =
                toDb (std::abs (phasor (out, f, rate, start, count) / phasor (in, f, rate, start, count)));
            EXPECT_NEAR (measured, expected, 0.03) << "mix " << mix << ", " << f << " Hz";
        }
}

INSTANTIATE_TEST_SUITE_P (Stage, GlueSideLowCut, testing::ValuesIn (userRates));

//==============================================================================
class GlueTiming : public testing::TestWithParam<double>
{
};

TEST_P (GlueTiming, fastAndSlowReductionsAttackAndReleaseAtTheirOwnSpeeds)
{
    // A full-scale tone at amount 2 drives the target to the 3.2 dB limit within a millisecond;
    // a tone 40 dB lower lets it fall to 0 within about 120 ms. From there each reduction is
    // a plain exponential towards its target.
    const double rate = GetParam();
    GlueRun glue (rate, 2.0f, 1.0f);
    glue.runMono (testsignals::sine (glue.samples (2.0), 1000.0, rate, 1.0f));
    const double limit = 3.2;
    const int attackFrom = glue.samples (0.005);
    EXPECT_NEAR (timeConstant (glue.fast, limit, limit - glue.fast[size_t (attackFrom)], rate, attackFrom), 0.030,
                 0.001);
    EXPECT_NEAR (timeConstant (glue.slow, limit, limit - glue.slow[size_t (attackFrom)], rate, attackFrom), 0.090,
                 0.002);

    const size_t quietStart = glue.fast.size();
    glue.runMono (testsignals::sine (glue.samples (2.5), 1000.0, rate, 0.01f));
    const int releaseFrom = static_cast<int> (quietStart) + glue.samples (0.2);
    const size_t from = size_t (releaseFrom);
    EXPECT_NEAR (timeConstant (glue.fast, 0.0, glue.fast[from], rate, releaseFrom), 0.400, 0.008);
    EXPECT_NEAR (timeConstant (glue.slow, 0.0, glue.slow[from], rate, releaseFrom), 1.5, 0.03);
}

TEST_P (GlueTiming, atAmountZeroBothReductionsFadeWithTheFastRelease)
{
    const double rate = GetParam();
    GlueRun glue (rate, 2.0f, 1.0f);
    glue.runMono (testsignals::sine (glue.samples (2.0), 1000.0, rate, 1.0f));
    const int from = static_cast<int> (glue.slow.size());
    glue.settings.glueAmount = 0.0f;
    glue.runMono (testsignals::sine (glue.samples (1.0), 1000.0, rate, 1.0f));
    EXPECT_NEAR (timeConstant (glue.fast, 0.0, glue.fast[size_t (from)], rate, from), 0.400, 0.008);
    EXPECT_NEAR (timeConstant (glue.slow, 0.0, glue.slow[size_t (from)], rate, from), 0.400, 0.008);
}

TEST_P (GlueTiming, theLargerOfTheTwoReductionsIsApplied)
{
    // Attacking, the fast reduction leads; releasing, the slow one holds on. The gain of a mono
    // signal is its output over its input, sample by sample.
    const double rate = GetParam();
    GlueRun glue (rate, 2.0f, 1.0f);
    auto in = testsignals::sine (glue.samples (1.0), 1000.0, rate, 1.0f);
    const auto quiet = testsignals::sine (glue.samples (1.5), 1000.0, rate, 0.01f);
    in.insert (in.end(), quiet.begin(), quiet.end());
    const auto out = glue.runMono (in);

    int fastLeads = 0, slowLeads = 0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double larger = std::max (glue.fast[i], glue.slow[i]);
        if (std::abs (in[i]) < 0.5f * (i < size_t (glue.samples (1.0)) ? 1.0f : 0.01f) ||
            std::abs (glue.fast[i] - glue.slow[i]) < 0.5f)
            continue;
        (glue.fast[i] > glue.slow[i] ? fastLeads : slowLeads) += 1;
        ASSERT_NEAR (toDb (std::abs (double (out[i]) / double (in[i]))), -larger, 0.01) << "sample " << i;
    }
    EXPECT_GT (fastLeads, glue.samples (0.01));
    EXPECT_GT (slowLeads, glue.samples (0.2));
}

TEST_P (GlueTiming, theDetectorFallsWithItsTwentyMillisecondTimeConstant)
{
    // A full-scale tone holds the target at the 3.2 dB limit (over 6.4 dB and up). In silence
    // the detector's power falls with 20 ms, so over drops 10 / ln 10 dB per time constant and
    // leaves the limit after (over - 6.4) of them; from there the target falls at k dB/s and
    // the fast reduction (release 400 ms) follows it: k (s - tau (1 - exp (-s / tau))) below the
    // limit after s seconds.
    const double rate = GetParam(), detector = 0.020, release = 0.400, limit = 3.2, lagDb = 0.05;
    GlueRun glue (rate, 2.0f, 1.0f);
    glue.runMono (testsignals::sine (glue.samples (1.0), 1000.0, rate, 1.0f));
    const size_t from = glue.fast.size();
    glue.runMono (std::vector<float> (size_t (glue.samples (0.3)), 0.0f));

    const double dbPerTimeConstant = 10.0 / std::log (10.0);
    const double over = toneDetectorDb (1.0f, 1000.0, rate) + 20.0 + 3.0 * 2.0 - 1.5;
    const double leavesTheLimit = detector * (over - 2.0 * limit) / dbPerTimeConstant;
    const double k = 0.5 * dbPerTimeConstant / detector;
    double s = 0.0;
    while (k * (s - release * (1.0 - std::exp (-s / release))) < lagDb)
        s += 1e-5;

    const auto below = std::find_if (glue.fast.begin() + std::ptrdiff_t (from), glue.fast.end(),
                                     [limit, lagDb] (float v) { return v < limit - lagDb; });
    const double seconds = static_cast<double> (below - glue.fast.begin() - std::ptrdiff_t (from)) / rate;
    EXPECT_NEAR (seconds, leavesTheLimit + s, 0.003);
}

INSTANTIATE_TEST_SUITE_P (Stage, GlueTiming, testing::ValuesIn (userRates));

} // namespace
