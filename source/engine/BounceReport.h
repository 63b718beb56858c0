#pragma once

#include "engine/Decibels.h"

#include <cstdint>

namespace mz48
{

/** The figures of the last bounce, as the checks panel words them and the state block keeps them. */
struct BounceReport
{
    int64_t time = 0;            ///< ms since 1970, when the offline render started
    float seconds = 0.0f;        ///< s of audio measured
    float truePeakDb = floorDb;  ///< dBTP of the output
    float lowCorrelation = 1.0f; ///< -1..1, low band below 90 Hz
    float lowSideDb = floorDb;   ///< dB, side to mid of the low band
    float harshPerMinute = 0.0f; ///< harsh events per minute
    float harshHz = 0.0f;        ///< band with the most harsh events
    float plrDb = 0.0f;          ///< peak-to-loudness ratio
    float inputPeakDb = floorDb; ///< dBFS of the trimmed input
    float guardMaxDb = 0.0f;     ///< largest limiter reduction
    float toneSeconds = 0.0f;    ///< s of analysed tone
    float toneLowDb = 0.0f;
    float toneLowMidDb = 0.0f;
    float tonePresDb = 0.0f;
    float toneAirDb = 0.0f;
    float tonePeakDb = 0.0f;
    float tonePeakHz = 0.0f;
    float streamedPeakDb = floorDb; ///< dBTP after the Opus round trip
    float streamedSeconds = 0.0f;   ///< s checked by the round trip
    float heardSeconds = 0.0f;      ///< s of audio with signal (short-term loudness above -60 LUFS)
};

} // namespace mz48
