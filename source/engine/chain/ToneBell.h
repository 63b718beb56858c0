#pragma once

#include "engine/chain/StereoSection.h"

#include <cmath>

namespace mz48
{

/** A stereo peaking bell whose gain follows a stage setting: redesigned when the setting has
    moved more than 0.005 dB from the applied gain, bypassed at 0 dB (gains under 0.005 dB
    count as 0). */
class ToneBell
{
public:
    ToneBell (double frequencyHz, double q) noexcept : frequency (frequencyHz), quality (q) {}

    /** Follows the setting (dB); force redesigns whatever the step. */
    void update (float gainDb, bool force, double sampleRate) noexcept
    {
        if (!force && std::abs (gainDb - bell.appliedDb) <= 0.005f)
            return;
        const float applied = std::abs (gainDb) < 0.005f ? 0.0f : gainDb;
        bell.design (applied, [this, sampleRate, applied] (Biquad& s)
                     { designPeakingBell (s, sampleRate, frequency, quality, applied); });
    }

    /** Both channels through the bell unless it is bypassed; true when it ran. */
    bool process (float& left, float& right) noexcept { return bell.process (left, right); }

    void clearStates() noexcept { bell.clearStates(); }

    float getAppliedDb() const noexcept { return bell.appliedDb; }

private:
    double frequency;
    double quality;
    StereoSection bell;
};

} // namespace mz48
