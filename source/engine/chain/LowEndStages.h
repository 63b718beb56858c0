#pragma once

#include "engine/HeadroomClamp.h"
#include "engine/StageSettings.h"
#include "engine/chain/StereoSection.h"
#include "engine/chain/ToneBell.h"

#include <cstdint>
#include <limits>

namespace mz48
{

/** The front of the chain: the subsonic high-pass, the low-band and click detectors, TIGHTEN
    (the low end held down after a kick and pulled in when it swells), WEIGHT (harmonics of
    the low band) and the 100 Hz bell. They share their detectors and interleave sample by
    sample, so they live together. */
class LowEndStages
{
public:
    /** How far over its level each added band may peak before its headroom clamp pulls it in:
        WEIGHT +0.3 dB, the 100 Hz bell +0.83 dB. */
    static constexpr float weightMargin = 1.035f;
    static constexpr float bellMargin = 1.1f;

    /** Time constants for the rate, the static filters designed; then the start state. */
    void prepare (double sampleRate);

    /** Designs the static filters; TIGHTEN's shelf is flat again. The states are reset()'s. */
    void designFilters();

    /** Clears the envelopes, holds and filter states; the bell keeps its states. */
    void reset() noexcept;

    /** The per-sub-block values that follow the rate. */
    void setUpSubBlock() noexcept;

    /** One sample of both channels through the front stages, in chain order. */
    void process (float& left, float& right, int64_t sampleCounter, const StageSettings& settings) noexcept
    {
        const float subsonicMix = settings.subsonicMix;
        left = left + (subsonicFilter[0].process (left) - left) * subsonicMix;
        right = right + (subsonicFilter[1].process (right) - right) * subsonicMix;

        float lowLeft = 0.0f, lowRight = 0.0f, lowMid = 0.0f;
        detectors (left, right, sampleCounter, lowLeft, lowRight, lowMid);
        tightenAmount (lowMid, sampleCounter, settings.tightenMaxDb);
        if ((sampleCounter & 15) == 0)
            tightenShelfControl (settings.tightenMaxDb);

        float harmonicLeft = 0.0f, harmonicRight = 0.0f;
        weightHarmonics (lowLeft, lowRight, lowMid, settings.weightLevel, harmonicLeft, harmonicRight);

        tightenShelf.process (left, right);

        headroomClamp (weightEnvelope, weightScale, weightMargin, weightReleaseCoeff, clampRiseCoeff, left, right,
                       harmonicLeft, harmonicRight);

        float bellLeft = left, bellRight = right;
        if (lowBell.process (bellLeft, bellRight))
            headroomClamp (bellEnvelope, bellScale, bellMargin, clampReleaseCoeff, clampRiseCoeff, left, right,
                           bellLeft - left, bellRight - right);
        else
            bellScale = 1.0f;
    }

    /** Follows the 100 Hz bell's setting (dB); force redesigns whatever the step. */
    void updateBell (float gainDb, bool force) noexcept { lowBell.update (gainDb, force, sampleRate); }

    /** Clears the bell's states, which a reset keeps. */
    void clearBell() noexcept { lowBell.clearStates(); }

    float getTightenAmountDb() const noexcept { return tightenAmountDb; }
    float getTightenAppliedDb() const noexcept { return tightenShelf.appliedDb; }
    float getLowBellAppliedDb() const noexcept { return lowBell.getAppliedDb(); }
    int getHoldLeft() const noexcept { return holdLeft; }

    /** Start value of the onset and hold positions: outside every window at any rate
        (the recent-hold window alone is 8 s, 1.5 million samples at 192 kHz). */
    static constexpr int64_t longAgo = std::numeric_limits<int64_t>::min() / 2;

private:
    void detectors (float left, float right, int64_t sampleCounter, float& lowLeft, float& lowRight,
                    float& lowMid) noexcept;
    void tightenAmount (float lowMid, int64_t sampleCounter, float maxDb) noexcept;
    void tightenShelfControl (float maxDb) noexcept;
    void weightHarmonics (float lowLeft, float lowRight, float lowMid, float weightLevel, float& harmonicLeft,
                          float& harmonicRight) noexcept;

    double sampleRate = 48000.0;

    Biquad subsonicFilter[2];
    Biquad lowBandFilter[4]; ///< left 1, left 2, right 1, right 2
    StereoSection tightenShelf;
    Biquad clickHighPass, clickLowPass;
    float lowFast = 0.0f, lowSlow = 0.0f;
    float clickFast = 0.0f, clickSlow = 0.0f;
    int64_t lastClickSample = longAgo;
    int64_t lastHoldSample = longAgo;
    int holdLeft = 0;
    float holdPeak = 0.0f;
    float tightenAverage = 0.0f;
    float lowPowerSlow = 0.0f;
    float lowPowerFast = 0.0f;
    float tightenAmountDb = 0.0f; ///< dB >= 0
    float weightPower = 0.0f;
    float weightEnvelope = 0.0f, weightScale = 1.0f;
    float bellEnvelope = 0.0f, bellScale = 1.0f;
    Biquad weightHighPass[2];
    Biquad weightLowPassA[2], weightLowPassB[2];
    Biquad weightShelf[2];
    ToneBell lowBell{100.0, 0.8};

    float lowFastCoeff = 0.0f;         ///< c(5 ms)
    float lowSlowCoeff = 0.0f;         ///< c(60 ms)
    float clickFastCoeff = 0.0f;       ///< c(1 ms)
    float clickSlowCoeff = 0.0f;       ///< c(50 ms)
    float tightenAverageCoeff = 0.0f;  ///< c(2 s)
    float lowPowerSlowCoeff = 0.0f;    ///< c(3 s)
    float lowPowerFastCoeff = 0.0f;    ///< c(25 ms)
    float tightenHoldRiseCoeff = 0.0f; ///< c(40 ms)
    float tightenRiseCoeff = 0.0f;     ///< c(60 ms)
    float tightenFallCoeff = 0.0f;     ///< c(300 ms)
    float weightPowerCoeff = 0.0f;     ///< c(20 ms)
    float weightReleaseCoeff = 0.0f;   ///< c(30 ms)
    float clampRiseCoeff = 0.0f;       ///< c(60 ms)
    float clampReleaseCoeff = 0.0f;    ///< c(150 ms)

    // Set up at the start of every sub-block.
    int64_t clickWindow = 240;     ///< samples, trunc(0.005 x rate)
    int64_t holdSpacing = 4800;    ///< samples, trunc(0.1 x rate)
    int holdLength = 3840;         ///< samples, trunc(0.08 x rate)
    int holdMinimum = 1440;        ///< samples, trunc(0.03 x rate)
    int recentHoldWindow = 384000; ///< samples, trunc(8 x rate)
};

} // namespace mz48
