/*
 * Turns the finish and balance controls into the numbers the processing stages run on. Nothing
 * here keeps state, so equal inputs give equal results. The stage settings come from five-point
 * curves over finish, some of them scaled by how far balance leans to one side, while the makeup
 * gain is read from a two-dimensional grid. Access to the settings by index goes through a
 * separate list of member pointers.
 */
#include "engine/StageSettings.h"

#include "core/ParameterDefinition.h"

#include <algorithm>

namespace mz48
{

// Row 0 is zero throughout, so finish 0 adds no makeup; in the other rows the largest value sits
// in column 5, which is balance 0.
const float makeupGainTable[11][11] = {
    {0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f},
    {0.29f, 0.32f, 0.34f, 0.37f, 0.39f, 0.42f, 0.41f, 0.41f, 0.40f, 0.40f, 0.39f},
    {0.40f, 0.43f, 0.47f, 0.51f, 0.56f, 0.61f, 0.60f, 0.59f, 0.58f, 0.57f, 0.56f},
    {0.60f, 0.64f, 0.67f, 0.72f, 0.77f, 0.82f, 0.81f, 0.80f, 0.79f, 0.77f, 0.76f},
    {1.16f, 1.19f, 1.23f, 1.27f, 1.31f, 1.37f, 1.35f, 1.33f, 1.32f, 1.30f, 1.29f},
    {1.80f, 1.84f, 1.88f, 1.92f, 1.96f, 2.01f, 1.99f, 1.97f, 1.96f, 1.94f, 1.92f},
    {2.51f, 2.55f, 2.59f, 2.63f, 2.68f, 2.73f, 2.71f, 2.68f, 2.66f, 2.64f, 2.62f},
    {3.25f, 3.29f, 3.33f, 3.38f, 3.42f, 3.47f, 3.45f, 3.43f, 3.40f, 3.38f, 3.37f},
    {3.75f, 3.80f, 3.84f, 3.89f, 3.94f, 4.00f, 3.97f, 3.95f, 3.92f, 3.90f, 3.89f},
    {4.26f, 4.31f, 4.36f, 4.41f, 4.47f, 4.52f, 4.50f, 4.47f, 4.45f, 4.43f, 4.43f},
    {4.78f, 4.83f, 4.88f, 4.94f, 4.99f, 5.05f, 5.02f, 5.00f, 4.98f, 4.97f, 4.97f},
};

namespace
{
using StageTable = std::array<float, 5>;

// Entry k of each stage table belongs to finishBreakpoints[k], so moving a breakpoint reshapes all
// seven curves. The leading zeros keep these amounts at 0 for finish 0.
constexpr StageTable tightenMaxDbTable{0.0f, 1.5f, 2.5f, 3.0f, 4.0f};
constexpr StageTable weightLevelTable{0.0f, 0.0708f, 0.1259f, 0.1585f, 0.1995f};
constexpr StageTable glueAmountTable{0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
constexpr StageTable saturationDriveTable{0.0f, 0.0005f, 0.001f, 0.002f, 0.003f};
constexpr StageTable deHarshMaxDbTable{0.0f, 1.5f, 2.5f, 3.0f, 4.0f};
constexpr StageTable shineMidDbTable{0.0f, 1.25f, 2.5f, 3.25f, 4.0f};
constexpr StageTable shineSideDbTable{0.0f, 2.75f, 4.5f, 5.75f, 7.0f};

float clampFinish (float finish) noexcept
{
    return params::finish.clamp (finish);
}
float clampBalance (float balance) noexcept
{
    return params::balance.clamp (balance);
}

/** Piecewise-linear value of a stage table at f (0..10); exact at each breakpoint. */
float interpolate (const StageTable& table, float f) noexcept
{
    const auto& bp = finishBreakpoints;
    int i = 0;
    // Stopping at 3 keeps hi inside the five entries. With f = 4 the loop ends at i = 1, and the
    // tighten table gives 1.5 + (4 - 3) / (5 - 3) * (2.5 - 1.5) = 2.0.
    while (i < 3 && bp[static_cast<size_t> (i + 1)] < f)
        ++i;
    const auto lo = static_cast<size_t> (i);
    const auto hi = lo + 1;
    return table[lo] + (f - bp[lo]) / (bp[hi] - bp[lo]) * (table[hi] - table[lo]);
}
} // namespace

namespace
{
using Field = float StageSettings::*;

// Has to follow the declaration order of the struct. The size is fixed by numFields, so raising
// that without adding an entry here would leave a null member pointer at the end.
constexpr Field fieldsInOrder[StageSettings::numFields] = {
    &StageSettings::tightenMaxDb,    &StageSettings::weightLevel,   &StageSettings::glueAmount,
    &StageSettings::saturationDrive, &StageSettings::deHarshMaxDb,  &StageSettings::shineMidDb,
    &StageSettings::shineSideDb,     &StageSettings::sideLowCutMix, &StageSettings::subsonicMix,
    &StageSettings::lowBellDb,       &StageSettings::saturateOn,    &StageSettings::densityAmount,
    &StageSettings::mudCutDb,        &StageSettings::autoGainMaxDb,
};
} // namespace

float& StageSettings::field (int i) noexcept
{
    return this->*fieldsInOrder[i];
}

float StageSettings::field (int i) const noexcept
{
    return this->*fieldsInOrder[i];
}

StageSettings stageSettingsFor (float finish, float balance) noexcept
{
    const float b = clampBalance (balance);
    // Balance splits into a weight share w and a shine share s, each 0..1 and at least one of them
    // 0. Balance -2 gives w = 0.4 and s = 0, so tighten is scaled by 1.12 and de-harsh by 1.
    const float w = std::max (0.0f, -b) / 5.0f;
    const float s = std::max (0.0f, b) / 5.0f;
    const float f = clampFinish (finish);
    const float shineFactor = (1.0f + 0.8f * s) * 1.25f;

    StageSettings out;
    out.tightenMaxDb = (1.0f + 0.3f * w) * interpolate (tightenMaxDbTable, f);
    out.weightLevel = (1.0f + w) * interpolate (weightLevelTable, f);
    out.glueAmount = interpolate (glueAmountTable, f);
    out.saturationDrive = interpolate (saturationDriveTable, f);
    out.deHarshMaxDb = (1.0f + 0.3f * s) * interpolate (deHarshMaxDbTable, f);
    // The caps matter at the extremes: finish 10 with balance +5 makes shineFactor 2.25, and the
    // resulting 9 dB and 15.75 dB are held to 6 and 9.
    out.shineMidDb = std::min (6.0f, shineFactor * interpolate (shineMidDbTable, f));
    out.shineSideDb = std::min (9.0f, shineFactor * interpolate (shineSideDbTable, f));
    // The unclamped finish will do here because the result itself is clamped; this mix is full
    // from finish 3, the subsonic one from finish 2.
    out.sideLowCutMix = std::clamp (finish / 3.0f, 0.0f, 1.0f);
    out.subsonicMix = std::clamp (finish / 2.0f, 0.0f, 1.0f);
    out.lowBellDb = (4.0f + 5.0f * w) * f / 10.0f;
    out.saturateOn = 0.0f;
    out.densityAmount = 0.03f * f;
    out.mudCutDb = -0.2f * f;
    out.autoGainMaxDb = std::min (3.0f, 0.4f * f);
    return out;
}

float makeupGainDbFor (float finish, float balance) noexcept
{
    const float f = clampFinish (finish);
    const float x = clampBalance (balance) + 5.0f;
    // Capping the cell at 9 keeps i + 1 and j + 1 inside the grid; finish 10 then reads row 10
    // through a fraction of 1. Finish 4.5 at balance 0 lies halfway between 1.37 and 2.01, giving
    // 1.69 dB.
    const int i = std::min (static_cast<int> (f), 9);
    const int j = std::min (static_cast<int> (x), 9);
    const auto* row = makeupGainTable[i];
    const auto* next = makeupGainTable[i + 1];
    const float fx = x - static_cast<float> (j);
    const float top = row[j] + (row[j + 1] - row[j]) * fx;
    const float bottom = next[j] + (next[j + 1] - next[j]) * fx;
    return top + (bottom - top) * (f - static_cast<float> (i));
}

} // namespace mz48
