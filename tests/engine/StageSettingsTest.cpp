#include "engine/StageSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** Every field worked out by hand from the breakpoint tables, the balance factors and the
    makeup table, in field order; makeup in dB last. */
struct SettingsCase
{
    float finish;
    float balance;
    float expected[mz48::StageSettings::numFields];
    float makeupDb;
};

// Columns: tighten, weight, glue, drive, deHarsh, shineMid, shineSide, sideLowCut, subsonic,
// lowBell, saturateOn, density, mudCut, autoGain | makeup.
const std::vector<SettingsCase> cases{
    // Everything at rest.
    {0.0f, 0.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0f},
    {0.0f, -5.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0f},
    // Two thirds of the first segment; shine factor 1.25.
    {2.0f,
     0.0f,
     {1.0f, 0.0472f, 0.666667f, 0.000333333f, 1.0f, 1.041667f, 2.291667f, 0.666667f, 1.0f, 0.8f, 0, 0.06f, -0.4f, 0.8f},
     0.61f},
    // A breakpoint: the table values themselves.
    {5.0f, 0.0f, {2.5f, 0.1259f, 2.0f, 0.001f, 2.5f, 3.125f, 5.625f, 1, 1, 2.0f, 0, 0.15f, -1.0f, 2.0f}, 2.01f},
    // Half way to full weight: tighten x 1.15, weight x 1.5, bell (4 + 2.5) x 0.5.
    {5.0f, -2.5f, {2.875f, 0.18885f, 2.0f, 0.001f, 2.5f, 3.125f, 5.625f, 1, 1, 3.25f, 0, 0.15f, -1.0f, 2.0f}, 1.90f},
    // One sixth into the last segment, half shine: deHarsh x 1.15, shine factor 1.75, side capped.
    {7.5f,
     2.5f,
     {3.166667f, 0.165333f, 3.166667f, 0.00216667f, 3.641667f, 5.90625f, 9.0f, 1, 1, 3.0f, 0, 0.225f, -1.5f, 3.0f},
     3.675f},
    {10.0f, -5.0f, {5.2f, 0.399f, 4.0f, 0.003f, 4.0f, 5.0f, 8.75f, 1, 1, 9.0f, 0, 0.3f, -2.0f, 3.0f}, 4.78f},
    {10.0f, 0.0f, {4.0f, 0.1995f, 4.0f, 0.003f, 4.0f, 5.0f, 8.75f, 1, 1, 4.0f, 0, 0.3f, -2.0f, 3.0f}, 5.05f},
    {10.0f, 5.0f, {4.0f, 0.1995f, 4.0f, 0.003f, 5.2f, 6.0f, 9.0f, 1, 1, 4.0f, 0, 0.3f, -2.0f, 3.0f}, 4.97f},
    // The last column with a fraction of one.
    {2.0f,
     5.0f,
     {1.0f, 0.0472f, 0.666667f, 0.000333333f, 1.3f, 1.875f, 4.125f, 0.666667f, 1.0f, 0.8f, 0, 0.06f, -0.4f, 0.8f},
     0.56f},
    // Out of range: clamped to finish 10, balance -5 and to finish 0, balance +5.
    {12.0f, -7.0f, {5.2f, 0.399f, 4.0f, 0.003f, 4.0f, 5.0f, 8.75f, 1, 1, 9.0f, 0, 0.3f, -2.0f, 3.0f}, 4.78f},
    {-1.0f, 8.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0f},
};
} // namespace

TEST (StageSettings, tableOfCornersAndInBetweenPoints)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "finish " << c.finish << ", balance " << c.balance);
        const auto settings = mz48::stageSettingsFor (c.finish, c.balance);
        for (int i = 0; i < mz48::StageSettings::numFields; ++i)
            EXPECT_NEAR (settings.field (i), c.expected[i], 1e-4f + 1e-5f * std::abs (c.expected[i])) << "field " << i;
        EXPECT_NEAR (mz48::makeupGainDbFor (c.finish, c.balance), c.makeupDb, 1e-4f);
    }
}

TEST (StageSettings, breakpointsGiveTheTableValuesExactly)
{
    const float tighten[]{0.0f, 1.5f, 2.5f, 3.0f, 4.0f};
    const float side[]{0.0f, 2.75f * 1.25f, 4.5f * 1.25f, 5.75f * 1.25f, 7.0f * 1.25f};
    for (size_t i = 0; i < mz48::finishBreakpoints.size(); ++i)
    {
        const auto settings = mz48::stageSettingsFor (mz48::finishBreakpoints[i], 0.0f);
        EXPECT_EQ (settings.tightenMaxDb, tighten[i]);
        EXPECT_EQ (settings.shineSideDb, side[i]);
    }
}

TEST (StageSettings, makeupTableCellsAreHitExactly)
{
    for (int r = 0; r <= 10; ++r)
        for (int c = 0; c <= 10; ++c)
            EXPECT_NEAR (mz48::makeupGainDbFor (static_cast<float> (r), static_cast<float> (c - 5)),
                         mz48::makeupGainTable[r][c], 1e-6f);
}

TEST (StageSettings, finishZeroGivesNegativeZeroMudCut)
{
    const auto settings = mz48::stageSettingsFor (0.0f, 0.0f);
    EXPECT_EQ (settings.mudCutDb, 0.0f);
    EXPECT_TRUE (std::signbit (settings.mudCutDb));
}
