// The engine alone: the whole chain through Engine::process, as a real-time factor.

#include "engine/Engine.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** Noise at -6 dBFS with a low tone, so that every stage, the limiter included, has work. */
void fillProgramme (float* left, float* right, int n, int offset)
{
    static std::mt19937 generator (7);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    for (int i = 0; i < n; ++i)
    {
        const auto tone = 0.4f * static_cast<float> (std::sin (6.283185307179586 * 60.0 * (offset + i) / rate));
        left[i] = distribution (generator) + tone;
        right[i] = distribution (generator) + tone;
    }
}

/** Reports how many times faster than real time the measured code ran. */
void reportRealTimeFactor (benchmark::State& state, int samplesPerIteration)
{
    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
    state.counters["xRealTime"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * samplesPerIteration / rate, benchmark::Counter::kIsRate);
}

void engineProcess (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    mz48::Engine engine;
    engine.prepare (rate, blockSize);
    engine.finish = 7.5f;
    engine.saturate = true;

    std::vector<float> left (blockSize), right (blockSize), inLeft (blockSize), inRight (blockSize);
    fillProgramme (inLeft.data(), inRight.data(), blockSize, 0);
    for (auto _ : state)
    {
        left = inLeft;
        right = inRight;
        engine.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
    }
    reportRealTimeFactor (state, blockSize);
}

} // namespace

BENCHMARK (engineProcess);
