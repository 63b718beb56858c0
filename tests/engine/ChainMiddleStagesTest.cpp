#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

using namespace enginetests;

namespace
{
constexpr int deHarshActivity = 3;
constexpr int glueActivity = 2;
const std::vector<double> allBands{2500.0, 3400.0, 4600.0};

/** A 300 Hz bed that the DE-HARSH baselines learn, and resonances at band centres that appear
    100 ms later, far above those baselines. */
Stereo harshMix (double rate, float bedAmplitude, float resonanceAmplitude, const std::vector<double>& resonances,
                 double seconds)
{
    Stereo audio (samplesIn (seconds, rate));
    // Faded in: the ring of an abrupt start would stay in the band powers and seed the baselines high.
    audio.addSine (300.0, rate, bedAmplitude, false, 0, samplesIn (0.02, rate));
    for (const double hz : resonances)
        audio.addSine (hz, rate, resonanceAmplitude, false, samplesIn (0.1, rate));
    return audio;
}

//==============================================================================
struct CapCase
{
    double rate;
    float finish;
};

std::ostream& operator<< (std::ostream& os, const CapCase& c)
{
    return os << "finish " << c.finish << " at " << c.rate << " Hz";
}

class DeHarshSumCap : public EngineFixtureWith<CapCase>
{
};

TEST_P (DeHarshSumCap, theCutsTogetherStayWithinOneAndAHalfTimesTheMaximum)
{
    // All three bands ask for their largest cut; together they get 1.5 times that, half each.
    const auto& c = GetParam();
    auto engine = makeEngine (c.rate, c.finish);
    auto audio = harshMix (c.rate, 0.2f, 0.2f, allBands, 0.4);
    runToTheEnd (*engine, audio);
    const float largest = mz48::stageSettingsFor (c.finish, 0.0f).deHarshMaxDb;
    EXPECT_NEAR (engine->getStageActivity()[deHarshActivity], 0.5f * largest * 0.25f, 0.005f);
}

INSTANTIATE_TEST_SUITE_P (ChainStages, DeHarshSumCap,
                          testing::Values (CapCase{48000.0, 10.0f}, CapCase{44100.0, 7.0f}, CapCase{192000.0, 5.0f}));

//==============================================================================
class DeHarshListen : public EngineFixtureWith<double>
{
};

TEST_P (DeHarshListen, whatIsRemovedIsHeardTwelveDecibelsUp)
{
    // Quiet, so that GLUE rests and the resonances reach DE-HARSH as they came in. Each band
    // cuts half its maximum (the sum cap); what the three bells together take away from each
    // resonance is what the tap plays, after the makeup and 12 dB up.
    const double rate = GetParam();
    const float finish = 5.0f, resonance = 0.02f;
    auto engine = makeEngine (rate, finish);
    engine->listenSelect = mz48::selectDeHarshRemoval;
    auto audio = harshMix (rate, 0.02f, resonance, allBands, 0.5);
    run (*engine, audio);

    const double makeup = std::pow (10.0, mz48::makeupGainDbFor (finish, 0.0f) / 20.0);
    const double cutDb = 0.5 * mz48::stageSettingsFor (finish, 0.0f).deHarshMaxDb;
    for (const double hz : allBands)
    {
        std::complex<double> kept = 1.0;
        for (const double centre : allBands)
        {
            mz48::Biquad bell;
            mz48::designPeakingBell (bell, rate, centre, 1.2, -cutDb);
            kept *= responseOf (bell, hz, rate);
        }
        const double expected = resonance * makeup * std::abs (1.0 - kept) * 3.981;
        const double heard = toneAmplitude (audio.mid(), hz, rate, samplesIn (0.3, rate), audio.size());
        EXPECT_NEAR (dB (heard / expected), 0.0, 0.5) << hz << " Hz: heard " << heard << ", expected " << expected;
    }
}

INSTANTIATE_TEST_SUITE_P (ChainStages, DeHarshListen, testing::Values (48000.0, 96000.0));

//==============================================================================
class GlueRelease : public EngineFixtureWith<double>
{
};

TEST_P (GlueRelease, theSlowReleaseHoldsTheReductionForOneAndAHalfSeconds)
{
    // "finish" 3: a loud tone drives both followers to the 1.6 dB limit; in the silence after
    // it the slow follower (1.5 s) outlasts the fast one (400 ms) and sets the reduction.
    const double rate = GetParam();
    auto engine = makeEngine (rate, 3.0f);
    Stereo loud (samplesIn (0.5, rate));
    loud.addSine (1000.0, rate, 0.5f);
    runToTheEnd (*engine, loud);
    const float atEnd = engine->getStageActivity()[glueActivity];
    EXPECT_NEAR (atEnd, 1.6f * mz48::stageSettingsFor (3.0f, 0.0f).glueAmount / 2.5f, 0.01f);

    const double pause = 0.6;
    Stereo silence (samplesIn (pause, rate));
    runToTheEnd (*engine, silence);
    const float later = engine->getStageActivity()[glueActivity];
    EXPECT_NEAR (later / atEnd, std::exp (-pause / 1.5), 0.03);
}

INSTANTIATE_TEST_SUITE_P (ChainStages, GlueRelease, testing::Values (48000.0, 192000.0));

//==============================================================================
class DcBlocker : public EngineFixtureWith<double>
{
};

TEST_P (DcBlocker, theSaturationLeavesNoOffset)
{
    // The even harmonics of SATURATE (15 times over with the switch on) come with an offset
    // of a few thousandths; the 5 Hz blocker after it takes the offset away.
    const double rate = GetParam();
    auto engine = makeEngine (rate, 10.0f);
    engine->saturate = true;
    Stereo audio (samplesIn (0.6, rate));
    audio.addSine (5000.0, rate, 0.5f);
    run (*engine, audio);

    const int from = samplesIn (0.3, rate);
    EXPECT_GT (toneAmplitude (audio.mid(), 5000.0, rate, from, audio.size()), 0.1);
    EXPECT_NEAR (meanOf (audio.left, from, audio.size()), 0.0, 2e-4);
    EXPECT_NEAR (meanOf (audio.right, from, audio.size()), 0.0, 2e-4);
}

INSTANTIATE_TEST_SUITE_P (ChainStages, DcBlocker, testing::Values (44100.0, 96000.0));

} // namespace
