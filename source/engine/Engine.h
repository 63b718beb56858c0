#pragma once

#include "engine/Biquad.h"
#include "engine/BounceReport.h"
#include "engine/LevelLearner.h"
#include "engine/StageSettings.h"
#include "engine/ToneBand.h"
#include "engine/TruePeakMeter.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace mz48
{

/** The whole per-sample signal path: input gain, the chain in 32-sample sub-blocks,
    level learning and the measurements. A plain object the processor holds by value;
    prepare() sizes everything so that process() never allocates. Its fields are plain
    audio-thread state, public so that the processor can set the inputs and read the
    outputs between calls. */
class Engine
{
public:
    Engine();
    ~Engine();

    /** Designs, sizes and resets everything for a sample rate and a maximum call size. */
    void prepare (double sampleRate, int blockSize);

    /** Clears chain and meter state; the learner is kept. */
    void reset();

    /** Start state of the lookahead limiter. */
    void resetGuard();

    /** Processes n samples of both channels in place. The output is lookahead samples late.
        Does nothing before the first prepare(). */
    void process (float* left, float* right, int n);

    /** Restarts every figure of the bounce report and every meter; the learner, the chain
        and the guard carry on. */
    void resetMeasurements();

    /** Raises truePeakDb (dBTP) by the BS.1770 true peak of n samples of the final output. */
    void measureTruePeak (const float* left, const float* right, int n);

    /** The current figures as one report: the second counts as floats, time 0, and the
        streamed figures, which the after-streaming check measures, at their reset values. */
    BounceReport getReport() const;

    /** Recomputes the six tone figures from the smoothed band energies. */
    void analyseTone();

    /** Locks the learner at once, without a ramp, on a level restored from a saved state
        (trim in dB, song loudness in LUFS). */
    void lockLearnedLevel (float trimDb, float songLufs);

    /** Locks on the 0.9 quantile of what has been heard, with the 2 s ramp; only while
        listening with something heard. */
    void lockLearningNow();

    /** Listens again from the start; the chain keeps the old learned gain until listening
        sets a new one. */
    void restartLearning();

    /** Feeds n samples of the raw input (before the input gain) to the level learner. */
    void measureLearnInput (const float* left, const float* right, int n);

    /** One 100 ms block of the learner: its K-weighted mean square of both channels, and
        whether it carries a click (or the ring-out of one), which is no music to learn from. */
    void addLearnBlock (float meanSquare, bool click = false);

    /** The learner's short-term loudness (LUFS) of the blocks without a click; shortTermLufs
        itself when there is none, -120 when there is nothing else. */
    float songLoudnessOfRing() const;

    /** Starts a 2 s ramp of the learned gain towards the gain that brings a song at this
        loudness (LUFS) to -18 LUFS. */
    void setLearnedLevel (float songLufs);

    /** The learned gain for this sample, one ramp step on. */
    float nextLearnedGain();

    //==============================================================================
    LevelLearner learner;

    /** 0..1 each: TIGHTEN, WEIGHT, GLUE, DE-HARSH, SHINE. */
    std::array<float, 5> stageActivity{};

    // Report figures, running since the last resetMeasurements().
    double seconds = 0.0;       ///< s processed
    float truePeakDb = -120.0f; ///< dBTP of the final output
    float lowCorrelation = 1.0f;
    float lowSideDb = -120.0f;
    float harshPerMinute = 0.0f;
    float harshHz = 0.0f;
    float plrDb = 0.0f;
    float inputPeakDb = -120.0f; ///< dBFS of the trimmed input
    float integratedLufs = -120.0f;
    float guardMaxDb = 0.0f; ///< largest guard reduction, dB >= 0
    float guardLowestGain = 1.0f; ///< lowest guard gain above 1e-6 since the reset, behind guardMaxDb
    double toneSeconds = 0.0;
    float toneLowDb = 0.0f;
    float toneLowMidDb = 0.0f;
    float tonePresDb = 0.0f;
    float toneAirDb = 0.0f;
    float tonePeakDb = 0.0f;
    float tonePeakHz = 0.0f;

    // Frame fields: the inputs the processor sets before each call.
    double sampleRate = 48000.0;
    float finish = 5.0f;            ///< 0..10
    float balance = 0.0f;           ///< -5..5
    float inGainTarget = 1.0f;      ///< linear gain of the input trim
    float inGain = 1.0f;            ///< current smoothed input gain
    float inGainCoeff = 0.0f;       ///< c(20 ms)
    std::vector<float> gainScratch; ///< per-sample input gain of the current call
    float* subBlockGains = nullptr; ///< the current sub-block's part of gainScratch
    int bounceFor = 0;              ///< 1 Mastering, 0 Streaming
    int listenSelect = 0;           ///< 0 output, 1 de-harsh removal, 2 low end alone
    int lookahead = 48;             ///< guard lookahead K in samples

    // guard (lookahead limiter), density and auto gain.
    int guardWrite = 0;                                 ///< ring position written by the current sample, 0..K
    int guardBoxIndex = 0;                              ///< 0..K-1
    std::vector<float> guardDelayLeft, guardDelayRight; ///< K + 1 each
    std::vector<float> guardGainRing;                   ///< required gains of the last K + 1 samples
    std::vector<float> guardBoxRing;                    ///< the last K ring minima
    double guardBoxSum = 48.0;
    float guardRingMinimum = 1.0f; ///< minimum of guardGainRing
    float densityHold = 0.0f;
    float holdDecayCoeff = 0.0f; ///< c(30 s), densityHold and autoGainHold
    float densityWeight = 0.0f;
    float densityWeightCoeff = 0.0f; ///< c(1 s)
    float densityPrePower = 0.0f, densityPostPower = 0.0f;
    float densityPowerCoeff = 0.0f; ///< c(3 s)
    float guardGain = 1.0f;
    float guardFastRelease = 0.0f; ///< c(15 ms)
    float guardSlowRelease = 0.0f; ///< c(120 ms)
    float guardReleaseFlag = 0.0f;
    float guardFlagCoeff = 0.0f; ///< c(200 ms)
    float inputTrack = 0.0f;
    float inputTrackCoeff = 0.0f; ///< c(150 ms)
    int guardRecount = 0;
    int inputHoldLeft = 0;
    int inputHoldLength = 1440; ///< samples, trunc(0.03 x rate)
    float autoGainHold = 0.0f;
    float autoGain = 1.0f;
    float autoGainLimit = 1.0f; ///< 10^(autoGainMaxDb / 20) of the current sub-block
    float autoGainFallCoeff = 0.0f; ///< c(1 s)
    float autoGainRiseCoeff = 0.0f; ///< c(3 s)

    // Stage settings.
    StageSettings stageTarget;
    StageSettings stageCurrent;
    float makeupGain = 1.0f;       ///< linear, smoothed
    Biquad lowBell[2];             ///< 100 Hz bell, left and right
    float lowBellAppliedDb = 0.0f; ///< 0 = bypassed
    Biquad mudBell[2];             ///< 320 Hz bell, left and right
    float mudAppliedDb = 0.0f;     ///< 0 = bypassed
    bool saturate = false;         ///< input: the "saturate" switch
    Biquad shineMidShelf;
    Biquad shineSideShelf;
    float shineMidAppliedDb = 0.0f;  ///< 0 = bypassed
    float shineSideAppliedDb = 0.0f; ///< 0 = bypassed

    double heardSeconds = 0.0; ///< s processed with the short-term loudness above -60 LUFS
    bool firstRun = true;      ///< the next sub-block jumps to the stage targets

    // Set up at the start of every sub-block from the current settings.
    float guardCeiling = 0.861f;                    ///< linear, 0.9772 x the bounce target's ceiling
    float guardFloor = 0.4316f;                     ///< linear, 0.5012 x guardCeiling
    float glueThreshold = -26.0f;                   ///< dB
    float glueLimit = 3.2f;                         ///< dB
    float saturationA2 = 0.0f, saturationA3 = 0.0f; ///< polynomial coefficients of SATURATE
    float saturationDcMix = 0.0f;                   ///< 0..1, how much of the DC blocker is applied
    int64_t clickWindow = 240;                      ///< samples, trunc(0.005 x rate)
    int64_t holdSpacing = 4800;                     ///< samples, trunc(0.1 x rate)
    int holdLength = 3840;                          ///< samples, trunc(0.08 x rate)
    int holdMinimum = 1440;                         ///< samples, trunc(0.03 x rate)
    int recentHoldWindow = 384000;                  ///< samples, trunc(8 x rate)

    // Chain front: subsonic, detectors, TIGHTEN, WEIGHT.
    Biquad subsonicFilter[2];
    Biquad lowBandFilter[4]; ///< left 1, left 2, right 1, right 2
    Biquad tightenShelf[2];
    float tightenAppliedDb = 0.0f; ///< 0 = bypassed
    Biquad clickHighPass, clickLowPass;
    float lowFast = 0.0f, lowSlow = 0.0f;
    float clickFast = 0.0f, clickSlow = 0.0f;
    int64_t sampleCounter = 0;
    /** Start value of the onset and hold positions: outside every window at any rate
        (the recent-hold window alone is 8 s, 1.5 million samples at 192 kHz). */
    static constexpr int64_t longAgo = std::numeric_limits<int64_t>::min() / 2;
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

    // Chain middle: mid/side, GLUE, SATURATE, DE-HARSH, SHINE.
    Biquad sideLowCut[2];
    float shineEnvelope = 0.0f, shineScale = 1.0f;
    Biquad saturationSplit[2];
    Biquad glueHighPass;
    float glueDetector = 0.0f;
    float glueFastDb = 0.0f, glueSlowDb = 0.0f;
    float dcInput[2]{};
    float dcOutput[2]{};
    float dcPole = 0.0f; ///< exp(-2 pi 5 / rate)
    Biquad deHarshBandPass[3];
    Biquad deHarshCut[6]; ///< band-major, left then right
    Biquad deHarshReference;
    float deHarshPower[3]{};
    float deHarshBaseline[3]{}; ///< dB
    float deHarshCutDb[3]{};    ///< dB >= 0
    float deHarshRefPower = 0.0f;
    float deHarshAppliedDb[3]{}; ///< 0 = bypassed
    bool deHarshStarted = false;
    float glueDetectorCoeff = 0.0f;    ///< c(20 ms)
    float glueFastAttack = 0.0f;       ///< c(30 ms)
    float glueFastRelease = 0.0f;      ///< c(400 ms)
    float glueSlowAttack = 0.0f;       ///< c(90 ms)
    float glueSlowRelease = 0.0f;      ///< c(1.5 s)
    float deHarshRiseCoeff = 0.0f;     ///< c(25 ms)
    float deHarshFallCoeff = 0.0f;     ///< c(120 ms)
    float deHarshBaselineCoeff = 0.0f; ///< exp(-16 / (3 x rate))
    float deHarshAttackCoeff = 0.0f;   ///< exp(-16 / (0.01 x rate))
    float deHarshReleaseCoeff = 0.0f;  ///< exp(-16 / (0.15 x rate))
    int harshRun[3]{};                 ///< samples the band's excess has stayed at or above 6
    double harshEvents[3]{};

    // Tone analyser.
    ToneBand toneBands[numToneBands];
    double toneSum = 0.0;
    int toneCount = 0;
    int toneBlockLength = 19200;
    double toneDecay = 0.0;
    bool realtime = true; ///< input: false during an offline render
    double toneSmoothingSeconds = 30.0;

    // Low-end meter filters, the low-end listen tap, the meter's sums.
    Biquad lowMeterFilter[4]; ///< 90 Hz: left 1, left 2, right 1, right 2
    Biquad lowListenTap[8];   ///< 100 Hz: left 1, left 2, right 1, right 2, left 3, left 4, right 3, right 4
    double lowLL = 0.0, lowRR = 0.0, lowLR = 0.0;

    /** True-peak meters of the final output, left and right. */
    TruePeakMeter truePeakMeters[2];

    // Loudness meter of the trimmed input.
    Biquad kWeighting[4];    ///< stage-major: shelf left, shelf right, high-pass left, high-pass right
    double blockSum = 0.0;   ///< squared K-weighted samples of both channels in the current 400 ms block
    int blockCount = 0;      ///< samples in the current block
    int blockLength = 19200; ///< samples per block
    static constexpr int histogramBins = 800; ///< 0.1 LU each, bin 0 starting at -70 LUFS
    double histogramSum[histogramBins]{};     ///< summed block mean squares per bin
    int histogramCount[histogramBins]{};      ///< blocks per bin
    double gatedSum = 0.0;                    ///< mean squares of all blocks above -70 LUFS
    int gatedCount = 0;                       ///< number of such blocks

private:
    void processSubBlock (float* left, float* right, int n);
    bool chainIsFinite (const float* left, const float* right, int n) const;
    void recoverFromNonFinite (float* left, float* right, int n);
    void updateStageSettings (int n);
    void updateToneFilters (bool force);

    void prepareLearner (double rate);
    void measureInput (const float* left, const float* right, int n);
    void addLoudnessBlock (double meanSquare);
    void analyseToneInput (double mid);
    void finishToneBlock();
    void updateCallFigures();

    void designChainFilters();
    void prepareToneBands();
    void computeTimeConstants();
    void clearChainStates();
    void setUpSubBlock (int n);

    // The stages of one sample, in chain order; (left, right) is the signal as it stands.
    void frontStages (float& left, float& right);
    void detectors (float left, float right, float& lowLeft, float& lowRight, float& lowMid);
    void tightenAmount (float lowMid);
    void tightenShelfControl();
    void weightHarmonics (float lowLeft, float lowRight, float lowMid, float& harmonicLeft, float& harmonicRight);
    void middleStages (float& left, float& right, float& removedLeft, float& removedRight, bool every16);
    void glue (float& left, float& right);
    float saturateChannel (int channel, float x);
    void deHarshDetect (float left, float right);
    void deHarshControl();
    void shine (float& left, float& right);
    void endStages (float& left, float& right, float makeup, float inputPeak);
    void density (float& left, float& right, float makeup);
    void autoGainStage (float& left, float& right);
    void guard (float& left, float& right, float inputPeak);
    void measureLowEnd (float left, float right);
};

} // namespace mz48
