#pragma once

#include <cmath>

namespace mz48
{

/** Silence in dB: what a level reads at or below floorGain, and what every dB figure resets to
    while nothing has been measured. */
inline constexpr float floorDb = -120.0f;

/** The linear amplitude at or below which a level reads floorDb (-120 dB). */
inline constexpr float floorGain = 1e-6f;

/** dB to linear gain, exp(dB · ln10/20) in single precision. */
inline float dbToGain (float db) noexcept
{
    return std::exp (db * 0.115129255f);
}

/** 20 log10 of a linear peak, floorDb at or below floorGain. */
inline float peakDb (float peak) noexcept
{
    return peak > floorGain ? 20.0f * std::log10 (peak) : floorDb;
}

} // namespace mz48
