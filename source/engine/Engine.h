#pragma once

#include "engine/LevelLearner.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mz48
{

/** The whole per-sample signal path: input gain, the chain in 32-sample sub-blocks,
    level learning and the measurements. A plain object the processor holds by value;
    prepare() sizes everything so that process() never allocates. */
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

    /** Processes n samples of both channels in place. The output is lookahead samples late. */
    void process (float* left, float* right, int n);

    /** Restarts every figure of the bounce report. */
    void resetMeasurements();

    /** Running true peak of the final output. */
    void measureTruePeak (const float* left, const float* right, int n);

    /** Locks the learner at once on a level restored from a saved state. */
    void lockLearnedLevel (float trimDb, float songLufs);

    /** Locks on what has been heard so far, while listening. */
    void lockLearningNow();

    /** Forgets the learned level and listens again. */
    void restartLearning();

    LevelLearner learner;

    /** 0..1 each: TIGHTEN, WEIGHT, GLUE, DE-HARSH, SHINE. */
    std::array<float, 5> stageActivity {};

    // Report figures, running since the last resetMeasurements().
    double seconds = 0.0;
    float truePeakDb = -120.0f;
    float lowCorrelation = 1.0f;
    float lowSideDb = -120.0f;
    float harshPerMinute = 0.0f;
    float harshHz = 0.0f;
    float plrDb = 0.0f;
    float inputPeakDb = -120.0f;
    float integratedLufs = -120.0f;
    float guardMaxDb = 0.0f;
    double toneSeconds = 0.0;
    float toneLowDb = 0.0f;
    float toneLowMidDb = 0.0f;
    float tonePresDb = 0.0f;
    float toneAirDb = 0.0f;
    float tonePeakDb = 0.0f;
    float tonePeakHz = 0.0f;

    // Frame fields: the inputs the processor sets before each call.
    double sampleRate = 48000.0;
    float finish = 5.0f;          ///< 0..10
    float balance = 0.0f;         ///< -5..5
    float inGainTarget = 1.0f;    ///< linear gain of the input trim
    float inGain = 1.0f;          ///< current smoothed input gain
    float inGainCoeff = 0.0f;
    std::vector<float> gainScratch;
    float* subBlockGains = nullptr;
    int bounceFor = 0;            ///< 1 Mastering, 0 Streaming
    int listenSelect = 0;         ///< 0 output, 1 de-harsh removal, 2 low end alone
    int lookahead = 48;           ///< guard lookahead K in samples

    bool saturate = false;
    bool realtime = true;

private:
    void processSubBlock (float* left, float* right, int n);

    // The output delay of the lookahead until the limiter itself is in place.
    std::vector<float> guardDelayLeft, guardDelayRight;
    int guardWrite = 0;
};

/** The one-pole smoothing coefficient of a time constant in seconds. */
float onePoleCoefficient (double seconds, double sampleRate);

} // namespace mz48
