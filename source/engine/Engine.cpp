#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

float onePoleCoefficient (double seconds, double sampleRate)
{
    return static_cast<float> (std::exp (-1.0 / (seconds * sampleRate)));
}

Engine::Engine() = default;
Engine::~Engine() = default;

void Engine::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    gainScratch.assign (static_cast<size_t> (std::max (32, blockSize)), 1.0f);
    inGainCoeff = onePoleCoefficient (0.020, sampleRate);

    lookahead = std::max (8, static_cast<int> (std::round (0.001 * sampleRate)));
    guardDelayLeft.assign (static_cast<size_t> (lookahead + 1), 0.0f);
    guardDelayRight.assign (static_cast<size_t> (lookahead + 1), 0.0f);

    reset();
}

void Engine::reset()
{
    stageActivity.fill (0.0f);
    resetGuard();
    resetMeasurements();
}

void Engine::resetGuard()
{
    std::fill (guardDelayLeft.begin(), guardDelayLeft.end(), 0.0f);
    std::fill (guardDelayRight.begin(), guardDelayRight.end(), 0.0f);
    guardWrite = 0;
}

void Engine::resetMeasurements()
{
    seconds = 0.0;
    truePeakDb = -120.0f;
    lowCorrelation = 1.0f;
    lowSideDb = -120.0f;
    harshPerMinute = 0.0f;
    harshHz = 0.0f;
    plrDb = 0.0f;
    inputPeakDb = -120.0f;
    integratedLufs = -120.0f;
    guardMaxDb = 0.0f;
    toneSeconds = 0.0;
    toneLowDb = toneLowMidDb = tonePresDb = toneAirDb = tonePeakDb = tonePeakHz = 0.0f;
}

void Engine::process (float* left, float* right, int n)
{
    if (n < 1)
        return;

    const int capacity = static_cast<int> (gainScratch.size());
    if (n > capacity)
    {
        for (int offset = 0; offset < n; offset += capacity)
            process (left + offset, right + offset, std::min (capacity, n - offset));
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        inGain = inGainTarget + (inGain - inGainTarget) * inGainCoeff;
        gainScratch[static_cast<size_t> (i)] = inGain;
        left[i] *= inGain;
        right[i] *= inGain;
    }

    for (int offset = 0; offset < n; offset += 32)
    {
        subBlockGains = gainScratch.data() + offset;
        processSubBlock (left + offset, right + offset, std::min (32, n - offset));
    }

    seconds += n / sampleRate;
}

void Engine::processSubBlock (float* left, float* right, int n)
{
    const int ringLength = static_cast<int> (guardDelayLeft.size());
    if (ringLength == 0)
        return;

    for (int i = 0; i < n; ++i)
    {
        const int read = (guardWrite + 1) % ringLength;
        guardDelayLeft[static_cast<size_t> (guardWrite)] = left[i];
        guardDelayRight[static_cast<size_t> (guardWrite)] = right[i];
        left[i] = guardDelayLeft[static_cast<size_t> (read)];
        right[i] = guardDelayRight[static_cast<size_t> (read)];
        guardWrite = read;
    }
}

void Engine::measureTruePeak (const float*, const float*, int) {}

void Engine::lockLearnedLevel (float trimDb, float songLufs)
{
    learner.learnedTrimDb = trimDb;
    learner.learnedLufs = songLufs;
    learner.learnState = learnLocked;
}

void Engine::lockLearningNow() {}

void Engine::restartLearning()
{
    learner.learnState = learnWaiting;
    learner.learnedTrimDb = 0.0f;
    learner.learnedLufs = -18.0f;
}

} // namespace mz48
