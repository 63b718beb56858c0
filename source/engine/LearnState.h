#pragma once

namespace mz48
{

/** The level learner's state as the processor publishes it and the LEVEL pill shows it. */
enum LearnState : int
{
    learnWaiting = 0,
    learnListening = 1,
    learnLocked = 2
};

} // namespace mz48
