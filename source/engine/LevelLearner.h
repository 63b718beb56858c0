#pragma once

#include "engine/Biquad.h"

#include <array>
#include <vector>

namespace mz48
{

/** The level learner's state as the processor publishes it. */
enum LearnState : int
{
    learnWaiting = 0,
    learnListening = 1,
    learnLocked = 2
};

/** What the level learner knows of the incoming mix: the short-term loudness of the raw
    input in 100 ms blocks, the state machine and the learned gain with its ramp. Plain
    audio-thread state; the engine runs it (Engine::measureLearnInput and friends). */
struct LevelLearner
{
    /** Blocks in the short-term ring: 30 x 100 ms = 3 s. */
    static constexpr int ringLength = 30;

    /** Places reserved in history and scratch; listening stops at 600 values. */
    static constexpr int historyCapacity = 664;

    double sampleRate = 48000.0;          ///< the learner's own copy of the rate
    Biquad kWeighting[4];                 ///< stage-major: shelf left, shelf right, high-pass left, high-pass right
    double blockSum = 0.0;                ///< sum of the squared K-weighted samples of both channels in the block
    int blockCount = 0;                   ///< samples in the current block
    int blockLength = 4800;               ///< samples per 100 ms block
    double blockPeak = 0.0;               ///< the block's largest squared K-weighted sample pair
    bool afterClick = false;              ///< the previous block carried a click
    std::array<float, ringLength> ring{}; ///< the last 30 block mean squares
    std::array<bool, ringLength> ringClick{}; ///< which of them carried a click
    int ringIndex = 0;                    ///< next slot to write, 0..29
    int ringFill = 0;                     ///< slots written so far, at most 30
    std::vector<float> history;           ///< LUFS of every block counted while listening
    std::vector<float> scratch;           ///< copy of history for the quantile
    int learnState = learnWaiting;        ///< a LearnState
    int listenCount = 0;                  ///< blocks counted while listening
    int louderCount = 0;                  ///< consecutive listening blocks above learnedLufs + 1.5 after the first 100
    int relearnCount = 0;                 ///< consecutive locked blocks above learnedLufs + 4, at most 100000
    float learnedLufs = -18.0f;           ///< LUFS the gain was learned from
    float shortTermLufs = -120.0f;        ///< LUFS of the last 3 s
    float louderSum = 0.0f;               ///< sum of the short-term LUFS of the current louder run
    float learnedTrimDb = 0.0f;           ///< dB, -24..+12
    float learnedGain = 1.0f;             ///< linear, read by the chain
    float gainStep = 0.0f;                ///< per-sample increment of the ramp
    float gainTarget = 1.0f;              ///< linear gain the ramp ends on
    int gainStepsLeft = 0;                ///< samples left in the ramp
};

/** The value at `fraction` (0..1) of the ascending order of `values`, by selection in
    `scratch` (which must have room for all of them to keep the audio thread from
    allocating); -120 for no values. */
float percentileOf (const std::vector<float>& values, std::vector<float>& scratch, float fraction);

} // namespace mz48
