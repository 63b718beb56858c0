#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace enginetests;

namespace
{
/** One stage's activity after a signal that brings the stage to a known steady state. */
struct ActivityCase
{
    const char* name;
    int index; ///< TIGHTEN, WEIGHT, GLUE, DE-HARSH, SHINE
    float finish;
    double rate;
    std::vector<std::pair<double, float>> tones; ///< Hz and amplitude
    bool resonances;                             ///< at the three DE-HARSH centres, from 100 ms on
    float expected;
};

std::ostream& operator<< (std::ostream& os, const ActivityCase& c)
{
    return os << c.name << " at " << c.rate << " Hz";
}

class StageActivity : public EngineFixtureWith<ActivityCase>
{
};

const auto settings3 = mz48::stageSettingsFor (3.0f, 0.0f);
const auto settings5 = mz48::stageSettingsFor (5.0f, 0.0f);
const auto settings10 = mz48::stageSettingsFor (10.0f, 0.0f);

const ActivityCase activityCases[]{
    // A low tone from silence stands far above its slow power: TIGHTEN at its largest amount.
    {"TIGHTEN shows a quarter per dB", 0, 5.0f, 48000.0, {{60.0, 0.1f}}, false, settings5.tightenMaxDb * 0.25f},
    {"TIGHTEN shows a quarter per dB", 0, 5.0f, 96000.0, {{60.0, 0.1f}}, false, settings5.tightenMaxDb * 0.25f},
    {"WEIGHT shows its level against -15 dB",
     1,
     3.0f,
     44100.0,
     {{1000.0, 0.1f}},
     false,
     settings3.weightLevel / 0.1778f},
    {"WEIGHT shows its level against -15 dB",
     1,
     3.0f,
     192000.0,
     {{1000.0, 0.1f}},
     false,
     settings3.weightLevel / 0.1778f},
    // A loud tone holds GLUE at its limit, 1.6 x glueAmount.
    {"GLUE shows its reduction against 2.5 dB",
     2,
     3.0f,
     48000.0,
     {{1000.0, 0.5f}},
     false,
     1.6f * settings3.glueAmount / 2.5f},
    {"GLUE shows its reduction against 2.5 dB",
     2,
     3.0f,
     88200.0,
     {{1000.0, 0.5f}},
     false,
     1.6f * settings3.glueAmount / 2.5f},
    // Resonances at the three band centres far above their baselines: each band at half its
    // largest cut (the sum cap).
    {"DE-HARSH shows a quarter per dB",
     3,
     10.0f,
     48000.0,
     {{300.0, 0.2f}},
     true,
     0.5f * settings10.deHarshMaxDb * 0.25f},
    {"DE-HARSH shows a quarter per dB",
     3,
     10.0f,
     44100.0,
     {{300.0, 0.2f}},
     true,
     0.5f * settings10.deHarshMaxDb * 0.25f},
    {"SHINE shows the side shelf against 6 dB",
     4,
     3.0f,
     48000.0,
     {{1000.0, 0.1f}},
     false,
     settings3.shineSideDb / 6.0f},
    {"SHINE shows the side shelf against 6 dB",
     4,
     3.0f,
     96000.0,
     {{1000.0, 0.1f}},
     false,
     settings3.shineSideDb / 6.0f},
};

TEST_P (StageActivity, showsTheStagesWorkOnItsScale)
{
    const auto& c = GetParam();
    auto engine = makeEngine (c.rate, c.finish);
    Stereo audio (samplesIn (0.4, c.rate));
    for (const auto& [hz, amplitude] : c.tones)
        audio.addSine (hz, c.rate, amplitude, false, 0, samplesIn (0.02, c.rate));
    for (const double hz : {2500.0, 3400.0, 4600.0})
        if (c.resonances)
            audio.addSine (hz, c.rate, 0.2f, false, samplesIn (0.1, c.rate));
    runToTheEnd (*engine, audio);
    ASSERT_GT (c.expected, 0.2f);
    ASSERT_LT (c.expected, 0.8f);
    EXPECT_NEAR (engine->getStageActivity()[static_cast<size_t> (c.index)], c.expected, 0.005f);
}

INSTANTIATE_TEST_SUITE_P (ChainStages, StageActivity, testing::ValuesIn (activityCases), caseName<ActivityCase>);

//==============================================================================
class SecondPrepare : public EngineFixtureWith<std::pair<double, double>>
{
};

TEST_P (SecondPrepare, theFirstSubBlockAtTheNewRateIsAtTheNewSettings)
{
    const auto [firstRate, secondRate] = GetParam();
    auto engine = makeEngine (firstRate, 3.0f);
    Stereo audio (samplesIn (0.3, firstRate));
    audio.addSine (1000.0, firstRate, 0.1f);
    run (*engine, audio);

    // A new "finish" set while stopped, then a new rate: no glide from the old settings.
    engine->finish = 5.0f;
    engine->prepare (secondRate, 512);
    float left[32]{}, right[32]{};
    engine->process (left, right, 32);
    EXPECT_FLOAT_EQ (engine->getStageActivity()[1], settings5.weightLevel / 0.1778f);
    EXPECT_FLOAT_EQ (engine->getStageActivity()[4], settings5.shineSideDb / 6.0f);
}

INSTANTIATE_TEST_SUITE_P (ChainStages, SecondPrepare,
                          testing::Values (std::make_pair (48000.0, 96000.0), std::make_pair (192000.0, 44100.0)));

} // namespace
