#pragma once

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

/** What the level learner knows of the incoming mix; the engine runs it. */
struct LevelLearner
{
    double sampleRate = 48000.0;
    int blockLength = 4800;
    std::vector<float> history;
    std::vector<float> scratch;
    int learnState = learnWaiting;
    int listenCount = 0;
    int louderCount = 0;
    int relearnCount = 0;      ///< consecutive locked blocks clearly louder than learned
    float learnedLufs = -18.0f; ///< LUFS the gain was learned from
    float shortTermLufs = -120.0f; ///< LUFS of the last 3 s
    float learnedTrimDb = 0.0f; ///< dB, -24..+12
    float learnedGain = 1.0f;   ///< linear, read by the chain
};

} // namespace mz48
