#pragma once

#include <array>

namespace mz48
{

/** The fourteen numbers that "finish" and "balance" set for the stages of the chain. */
struct StageSettings
{
    float tightenMaxDb = 0.0f;    ///< dB, largest TIGHTEN reduction
    float weightLevel = 0.0f;     ///< linear level of the WEIGHT harmonics
    float glueAmount = 0.0f;      ///< 0..4, GLUE threshold offset and reduction limit
    float saturationDrive = 0.0f; ///< linear polynomial drive of SATURATE
    float deHarshMaxDb = 0.0f;    ///< dB, largest cut of one DE-HARSH band
    float shineMidDb = 0.0f;      ///< dB, gain of the mid 7 kHz shelf
    float shineSideDb = 0.0f;     ///< dB, gain of the side 7 kHz shelf
    float sideLowCutMix = 0.0f;   ///< 0..1, how much of the side low cut is applied
    float subsonicMix = 0.0f;     ///< 0..1, how much of the subsonic high-pass is applied
    float lowBellDb = 0.0f;       ///< dB, gain of the 100 Hz bell
    float saturateOn = 0.0f;      ///< 0..1, the "saturate" switch, smoothed
    float densityAmount = 0.0f;   ///< linear depth of the density stage
    float mudCutDb = 0.0f;        ///< dB (<= 0), gain of the 320 Hz bell
    float autoGainMaxDb = 0.0f;   ///< dB, largest auto-gain boost

    /** Number of fields, all floats, in declaration order. */
    static constexpr int numFields = 14;

    /** Field i in declaration order (0..13). */
    float& field (int i) noexcept;
    float field (int i) const noexcept;
};

/** "finish" values (0..10) at which the stage tables are given. */
constexpr std::array<float, 5> finishBreakpoints{0.0f, 3.0f, 5.0f, 7.0f, 10.0f};

/** Centres of the three DE-HARSH bands in Hz; also the frequencies the report names. */
constexpr std::array<float, 3> deHarshFrequencies{2500.0f, 3400.0f, 4600.0f};

/** Makeup in dB: row = "finish" 0..10, column = "balance" + 5. */
extern const float makeupGainTable[11][11];

/** The settings of the chain for "finish" (0..10) and "balance" (-5 all weight .. +5 all shine),
    out-of-range inputs clamped; saturateOn is always 0 (the caller fills it). */
StageSettings stageSettingsFor (float finish, float balance) noexcept;

/** Makeup gain in dB, bilinear in makeupGainTable. */
float makeupGainDbFor (float finish, float balance) noexcept;

} // namespace mz48
