#pragma once

#include "engine/StageSettings.h"
#include "engine/chain/StereoSection.h"

namespace mz48
{

/** DE-HARSH: three peaking cuts at 2.5, 3.4 and 4.6 kHz that open where a band rises more than
    6 dB over its own slow baseline (relative to everything above 150 Hz), the sum of the cuts
    capped at 1.5 x the largest one allowed. It also counts harsh events: a band 16 dB over its
    baseline for 80 ms is one. */
class DeHarsh
{
public:
    /** Time constants for the rate, the filters designed; then the start state. */
    void prepare (double sampleRate);

    /** Designs the detectors, and the cuts flat; the states are reset()'s. */
    void designFilters();

    /** Clears the filters, followers, baselines, cuts and event runs; the event counts are the
        report's and stay. */
    void reset() noexcept;

    /** Forgets the harsh events counted so far. */
    void resetEvents() noexcept;

    /** One sample of both channels; what the cuts take out comes back in removed*. */
    void process (float& left, float& right, bool every16, const StageSettings& settings, float& removedLeft,
                  float& removedRight) noexcept
    {
        detect (left, right);
        if (every16)
            control (settings.deHarshMaxDb);

        const float beforeLeft = left, beforeRight = right;
        for (auto& cut : deHarshCut)
            cut.process (left, right);
        removedLeft = beforeLeft - left;
        removedRight = beforeRight - right;
    }

    /** The largest of the three cuts now, dB >= 0. */
    float getLargestCutDb() const noexcept;
    float getCutDb (int band) const noexcept { return deHarshCutDb[band]; }
    float getAppliedDb (int band) const noexcept { return deHarshCut[band].appliedDb; }
    double getHarshEvents (int band) const noexcept { return harshEvents[band]; }

    /** Harsh events per minute of what was heard, and the band (Hz) that had the most. */
    float harshPerMinuteOver (double heardSeconds) const noexcept;
    float harshestBandHz() const noexcept;

private:
    friend struct EngineTestPeer;

    void detect (float left, float right) noexcept;
    void control (float maxDb) noexcept;
    void redesignCut (int band) noexcept;

    double sampleRate = 48000.0;

    Biquad deHarshBandPass[3];
    StereoSection deHarshCut[3];
    Biquad deHarshReference;
    float deHarshPower[3]{};
    float deHarshBaseline[3]{}; ///< dB
    float deHarshCutDb[3]{};    ///< dB >= 0
    float deHarshRefPower = 0.0f;
    bool deHarshStarted = false;
    float deHarshRiseCoeff = 0.0f;     ///< c(25 ms)
    float deHarshFallCoeff = 0.0f;     ///< c(120 ms)
    float deHarshBaselineCoeff = 0.0f; ///< exp(-16 / (3 x rate))
    float deHarshAttackCoeff = 0.0f;   ///< exp(-16 / (0.01 x rate))
    float deHarshReleaseCoeff = 0.0f;  ///< exp(-16 / (0.15 x rate))
    int harshRun[3]{};                 ///< samples the band's excess has stayed at or above 6
    double harshEvents[3]{};
};

} // namespace mz48
