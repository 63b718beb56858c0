#include "engine/chain/AutoGain.h"

#include "engine/chain/StageTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace stagetests;

namespace
{
/** The guard's ceiling in Mastering: 0.9772 x 10^(-0.5 / 20). */
constexpr float masteringGuardCeiling = 0.9225f;

/** A prepared auto gain at one largest boost, run in sub-blocks of 32. */
struct AutoGainRun
{
    mz48::AutoGain autoGain;
    mz48::StageSettings settings;
    double rate;
    float ceiling;
    std::vector<float> gains; ///< after every sample

    AutoGainRun (double sampleRate, float maxDb, float guardCeiling) : rate (sampleRate), ceiling (guardCeiling)
    {
        settings.autoGainMaxDb = maxDb;
        autoGain.prepare (rate);
        autoGain.reset();
    }

    /** Runs a constant level on both channels for the given time; returns the last output. */
    float runLevel (float level, double seconds)
    {
        float out = 0.0f;
        const auto n = static_cast<size_t> (seconds * rate);
        for (size_t i = 0; i < n; ++i)
        {
            if (gains.size() % 32 == 0)
                autoGain.setUpSubBlock (settings);
            float left = level, right = -level;
            autoGain.process (left, right, ceiling);
            gains.push_back (autoGain.getGain());
            out = left;
        }
        return out;
    }
};

//==============================================================================
struct TargetCase
{
    const char* name;
    float maxDb, level, ceiling;
    float expectedGain;
};

// The boost aims at a held peak 1 dB (x 1.122) under the guard's ceiling, by at most maxDb,
// and never cuts.
const TargetCase targetCases[] = {
    {"theLargestBoostWins", 2.0f, 0.25f, masteringGuardCeiling, 1.2589254f},
    {"roomUnderTheCeilingWins", 3.0f, 0.7f, masteringGuardCeiling, masteringGuardCeiling / (1.122f * 0.7f)},
    {"roomUnderAnotherCeiling", 3.0f, 0.6f, 0.8f, 0.8f / (1.122f * 0.6f)},
    {"noRoomNoCut", 3.0f, 0.9f, masteringGuardCeiling, 1.0f},
    {"belowFiveThousandthsOfADecibelNoBoost", 0.004f, 0.25f, masteringGuardCeiling, 1.0f},
};

class AutoGainTarget : public testing::TestWithParam<AtRate<TargetCase>>
{
};

TEST_P (AutoGainTarget, aSteadyLevelSettlesAtItsDesignedGain)
{
    const auto [c, rate] = GetParam();
    AutoGainRun run (rate, c.maxDb, c.ceiling);
    const float out = run.runLevel (c.level, 25.0);
    EXPECT_NEAR (run.autoGain.getGain(), c.expectedGain, 2e-4f);
    EXPECT_NEAR (out, c.level * c.expectedGain, 2e-4f);
}

INSTANTIATE_TEST_SUITE_P (Stage, AutoGainTarget, testing::ValuesIn (atEveryRate (targetCases)), nameAtRate<TargetCase>);

//==============================================================================
class AutoGainTiming : public testing::TestWithParam<double>
{
};

TEST_P (AutoGainTiming, risesInThreeSecondsAndFallsInOne)
{
    const double rate = GetParam();
    AutoGainRun run (rate, 2.0f, masteringGuardCeiling);
    const double boost = std::pow (10.0, 0.1);
    run.runLevel (0.25f, 25.0);
    // Steps of a few float ulps round unevenly: within 3 % at 192 kHz.
    EXPECT_NEAR (timeConstant (run.gains, boost, boost - 1.0, rate), 3.0, 0.09);

    // A louder level: the hold jumps at once, the target drops to the room under the ceiling.
    const int from = static_cast<int> (run.gains.size());
    const double room = masteringGuardCeiling / (1.122 * 0.7);
    run.runLevel (0.7f, 6.0);
    EXPECT_NEAR (timeConstant (run.gains, room, boost - room, rate, from), 1.0, 0.03);
}

TEST_P (AutoGainTiming, thePeakIsHeldWithAThirtySecondDecay)
{
    // A peak of 0.9 over a bed of 0.25 leaves no room until the held peak has decayed to
    // ceiling / 1.122; from there the boost rises.
    const double rate = GetParam();
    AutoGainRun run (rate, 2.0f, masteringGuardCeiling);
    run.runLevel (0.9f, 1.0 / rate);
    run.runLevel (0.25f, 5.0);
    const auto firstBoost = std::find_if (run.gains.begin(), run.gains.end(), [] (float g) { return g > 1.0f; });
    const double seconds = static_cast<double> (firstBoost - run.gains.begin()) / rate;
    // c(30 s) lies 3 to 13 float ulps under 1 at these rates, and each step rounds: the held
    // peak's decay keeps its time constant within 12 %.
    const double expected = 30.0 * std::log (0.9 * 1.122 / masteringGuardCeiling);
    EXPECT_NEAR (seconds, expected, 0.12 * expected);
}

INSTANTIATE_TEST_SUITE_P (Stage, AutoGainTiming, testing::ValuesIn (userRates));

} // namespace
