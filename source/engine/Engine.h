#pragma once

#include "core/ParameterDefinition.h"
#include "engine/BounceReport.h"
#include "engine/LevelLearner.h"
#include "engine/ListenMode.h"
#include "engine/StageSettings.h"
#include "engine/chain/AutoGain.h"
#include "engine/chain/DeHarsh.h"
#include "engine/chain/Density.h"
#include "engine/chain/Glue.h"
#include "engine/chain/GuardLimiter.h"
#include "engine/chain/LowEndStages.h"
#include "engine/chain/LowListenTap.h"
#include "engine/chain/Saturation.h"
#include "engine/chain/Shine.h"
#include "engine/chain/ToneBell.h"
#include "engine/meters/LoudnessMeter.h"
#include "engine/meters/LowEndMeter.h"
#include "engine/meters/ToneAnalyser.h"
#include "engine/meters/TruePeakMeter.h"

#include <array>
#include <vector>

namespace mz48
{

/** The whole per-sample signal path: input gain, the chain in 32-sample sub-blocks, level
    learning and the measurements. A plain object the processor holds by value; prepare()
    sizes everything so that process() never allocates. The processor sets the seven inputs
    before each call and reads the activities, the learner and the report after it. */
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
    void resetGuard() noexcept { guard.reset(); }

    /** Processes n samples of both channels in place. The output is lookahead samples late.
        Does nothing before the first prepare(). */
    void process (float* left, float* right, int n);

    /** Restarts every figure of the bounce report and every meter; the learner, the chain
        and the guard carry on. */
    void resetMeasurements();

    /** Raises truePeakDb (dBTP) by the BS.1770 true peak of n samples of the final output. */
    void measureTruePeak (const float* left, const float* right, int n);

    /** The report's figures as they stand; time and the streamed figures are left at their
        reset values for the processor to fill. */
    BounceReport getReport() const noexcept;

    /** Locks the learner at once, without a ramp, on a level restored from a saved state
        (trim in dB, song loudness in LUFS). */
    void lockLearnedLevel (float trimDb, float songLufs) noexcept { learner.lockLearnedLevel (trimDb, songLufs); }

    /** Locks on the 0.9 quantile of what has been heard, with the 2 s ramp; only while
        listening with something heard. */
    void lockLearningNow() noexcept { learner.lockLearningNow(); }

    /** Listens again from the start; the chain keeps the old learned gain until listening
        sets a new one. */
    void restartLearning() noexcept { learner.restartLearning(); }

    //==============================================================================
    // Inputs the processor sets before each call.
    float finish = params::finish.defaultValue;   ///< 0..10
    float balance = params::balance.defaultValue; ///< -5..5
    float inGainTarget = 1.0f;                    ///< linear gain of the input trim
    int bounceFor = 0;                            ///< 1 Mastering, 0 Streaming
    ListenSelect listenSelect = selectOutput;
    bool saturate = false; ///< the "saturate" switch
    bool realtime = true;  ///< false during an offline render

    //==============================================================================
    // What the processor and the tests read.
    const std::array<float, 5>& getStageActivity() const noexcept { return stageActivity; }
    const LevelLearner& getLearner() const noexcept { return learner; }
    const LowEndStages& getLowEnd() const noexcept { return lowEnd; }
    const Glue& getGlue() const noexcept { return glue; }
    const DeHarsh& getDeHarsh() const noexcept { return deHarsh; }
    const ToneBell& getMudBell() const noexcept { return mudBell; }
    const Shine& getShine() const noexcept { return shine; }
    const AutoGain& getAutoGain() const noexcept { return autoGain; }
    const GuardLimiter& getGuard() const noexcept { return guard; }
    const LoudnessMeter& getLoudness() const noexcept { return loudness; }
    const LowEndMeter& getLowEndMeter() const noexcept { return lowEndMeter; }
    const ToneAnalyser& getToneAnalyser() const noexcept { return toneAnalyser; }
    const StageSettings& getStageSettings() const noexcept { return stageCurrent; }
    float getMakeupGain() const noexcept { return makeupGain; }
    float getInGain() const noexcept { return inGain; }
    /** The per-sample input gains of the last call. */
    const std::vector<float>& getGainScratch() const noexcept { return gainScratch; }
    double getSampleRate() const noexcept { return sampleRate; }
    int64_t getSampleCounter() const noexcept { return sampleCounter; }
    bool isFirstRun() const noexcept { return firstRun; }

    /** s processed since the last resetMeasurements(). */
    double getSeconds() const noexcept { return seconds; }
    /** s processed with the short-term loudness above -60 LUFS. */
    double getHeardSeconds() const noexcept { return heardSeconds; }
    /** dBTP of the final output. */
    float getTruePeakDb() const noexcept { return truePeakDb; }

private:
    friend struct EngineTestPeer;

    void processSubBlock (float* left, float* right, int n);
    void setUpSubBlock (int n);
    void updateStageSettings (int n);
    void updateToneFilters (bool force);
    bool chainIsFinite (const float* left, const float* right, int n) const;
    void recoverFromNonFinite (float* left, float* right, int n);
    void designChainFilters();
    void updateActivities (float tightenMax, float glueMax, float deHarshMax, bool heard);

    LevelLearner learner;
    std::array<float, 5> stageActivity{}; ///< 0..1 each: TIGHTEN, WEIGHT, GLUE, DE-HARSH, SHINE

    // Frame fields.
    double sampleRate = 48000.0;
    float inGain = 1.0f;            ///< current smoothed input gain
    float inGainCoeff = 0.0f;       ///< c(20 ms)
    std::vector<float> gainScratch; ///< per-sample input gain of the current call
    float* subBlockGains = nullptr; ///< the current sub-block's part of gainScratch
    int64_t sampleCounter = 0;      ///< paces the every-16-samples controls

    // Figures the frame keeps itself.
    double seconds = 0.0;       ///< s processed
    double heardSeconds = 0.0;  ///< s processed with the short-term loudness above -60 LUFS
    float truePeakDb = floorDb; ///< dBTP of the final output

    // Stage settings.
    StageSettings stageTarget;
    StageSettings stageCurrent;
    float makeupGain = 1.0f; ///< linear, smoothed
    bool firstRun = true;    ///< the next sub-block jumps to the stage targets

    // The chain, in order.
    LowEndStages lowEnd;
    Glue glue;
    Saturation saturation;
    DeHarsh deHarsh;
    ToneBell mudBell{320.0, 0.7};
    Shine shine;
    Density density;
    AutoGain autoGain;
    GuardLimiter guard;
    LowListenTap lowListenTap;

    // Meters.
    ToneAnalyser toneAnalyser;
    LowEndMeter lowEndMeter;
    TruePeakMeter truePeakMeters[2]; ///< the final output, left and right
    LoudnessMeter loudness;          ///< the trimmed input
};

} // namespace mz48
