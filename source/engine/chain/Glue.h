#pragma once

#include "engine/Biquad.h"
#include "engine/SoftKneeReduction.h"
#include "engine/StageSettings.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

/** GLUE: a gentle mid/side bus compressor with a fast and a slow reduction (the larger wins),
    detecting on the mid above 90 Hz plus the side; the side's low end is cut on the way. */
class Glue
{
public:
    /** Time constants for the rate, the filters designed; then the start state. */
    void prepare (double sampleRate);

    /** Designs the filters; the states are reset()'s. */
    void designFilters();

    /** Clears the filters, the detector and both reductions. */
    void reset() noexcept;

    /** Threshold and limit for the sub-block from the current settings. */
    void setUpSubBlock (const StageSettings& settings) noexcept
    {
        glueAmount = settings.glueAmount;
        sideLowCutMix = settings.sideLowCutMix;
        glueThreshold = -20.0f - 3.0f * glueAmount;
        glueLimit = 1.6f * glueAmount;
    }

    /** One sample of both channels. */
    void process (float& left, float& right) noexcept
    {
        const float mid = (left + right) * 0.5f;
        const float side = (left - right) * 0.5f;
        const float sideCut = sideLowCut[1].process (sideLowCut[0].process (side));
        const float sideOut = side + (sideCut - side) * sideLowCutMix;

        const float detector = glueHighPass.process (mid);
        const float power = detector * detector + sideOut * sideOut;
        glueDetector = onePoleStep (glueDetector, power, glueDetectorCoeff);

        if (glueAmount > 0.01f)
        {
            const float over = 10.0f * std::log10 (glueDetector + 1e-12f) - glueThreshold - 1.5f;
            const float target = std::min (softKneeReduction (over, 2.0f, 6.0f), glueLimit);
            const float fast = target > glueFastDb ? glueFastAttack : glueFastRelease;
            const float slow = target > glueSlowDb ? glueSlowAttack : glueSlowRelease;
            glueFastDb = onePoleStep (glueFastDb, target, fast);
            glueSlowDb = onePoleStep (glueSlowDb, target, slow);
        }
        else
        {
            glueFastDb *= glueFastRelease;
            glueSlowDb *= glueFastRelease;
        }

        const float gain = dbToGain (-std::max (glueFastDb, glueSlowDb));
        left = (mid + sideOut) * gain;
        right = (mid - sideOut) * gain;
    }

    /** The reduction now, dB >= 0: the larger of the fast and the slow one. */
    float getReductionDb() const noexcept { return std::max (glueFastDb, glueSlowDb); }
    float getFastDb() const noexcept { return glueFastDb; }
    float getSlowDb() const noexcept { return glueSlowDb; }

private:
    double sampleRate = 48000.0;

    Biquad sideLowCut[2];
    Biquad glueHighPass;
    float glueDetector = 0.0f;
    float glueFastDb = 0.0f, glueSlowDb = 0.0f;
    float glueDetectorCoeff = 0.0f; ///< c(20 ms)
    float glueFastAttack = 0.0f;    ///< c(30 ms)
    float glueFastRelease = 0.0f;   ///< c(400 ms)
    float glueSlowAttack = 0.0f;    ///< c(90 ms)
    float glueSlowRelease = 0.0f;   ///< c(1.5 s)

    // Set up at the start of every sub-block.
    float glueAmount = 0.0f;
    float sideLowCutMix = 0.0f;
    float glueThreshold = -26.0f; ///< dB
    float glueLimit = 3.2f;       ///< dB
};

} // namespace mz48
