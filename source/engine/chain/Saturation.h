#pragma once

#include "engine/Biquad.h"
#include "engine/StageSettings.h"

#include <algorithm>

namespace mz48
{

/** SATURATE: a second- and third-order polynomial on each channel (always at work when "finish"
    is above 0), more of it above 150 Hz with the "saturate" switch, and a 5 Hz DC blocker for
    what the even order adds. */
class Saturation
{
public:
    /** The DC blocker's pole for the rate, the split designed; then the start state. */
    void prepare (double sampleRate);

    /** Designs the split; its states are reset()'s. */
    void designFilters();

    /** Clears the split and the blocker. */
    void reset() noexcept;

    /** Polynomial coefficients and blocker mix for the sub-block from the current settings. */
    void setUpSubBlock (const StageSettings& settings) noexcept
    {
        saturationDrive = settings.saturationDrive;
        saturateOn = settings.saturateOn;
        saturationA2 = 4.0f * saturationDrive;
        saturationA3 = 2.0f * saturationDrive;
        saturationDcMix = std::clamp (saturationDrive / 0.0005f, 0.0f, 1.0f);
    }

    /** One sample of both channels. */
    void process (float& left, float& right) noexcept
    {
        if (saturationDrive > 0.0f)
        {
            left = saturateChannel (0, left);
            right = saturateChannel (1, right);
        }
        else
        {
            // The blocker and the split freeze and pick up from here when the drive returns.
            dcInput[0] = left;
            dcInput[1] = right;
            dcOutput[0] = dcOutput[1] = 0.0f;
        }
    }

private:
    float saturateChannel (int channel, float sample) noexcept
    {
        const float x = std::clamp (sample, -2.0f, 2.0f);
        const float h = saturationSplit[channel].process (x);
        float y = x + saturationA2 * x * x + saturationA3 * x * x * x;
        if (saturateOn > 0.0005f)
            y += 14.0f * saturateOn * (saturationA2 * h * h + saturationA3 * h * h * h);

        const float z = y - dcInput[channel] + dcPole * dcOutput[channel];
        dcInput[channel] = y;
        dcOutput[channel] = z;
        return y + (z - y) * saturationDcMix;
    }

    double sampleRate = 48000.0;

    Biquad saturationSplit[2];
    float dcInput[2]{};
    float dcOutput[2]{};
    float dcPole = 0.0f; ///< exp(-2 pi 5 / rate)

    // Set up at the start of every sub-block.
    float saturationDrive = 0.0f;
    float saturateOn = 0.0f;
    float saturationA2 = 0.0f, saturationA3 = 0.0f; ///< polynomial coefficients
    float saturationDcMix = 0.0f;                   ///< 0..1, how much of the DC blocker is applied
};

} // namespace mz48
