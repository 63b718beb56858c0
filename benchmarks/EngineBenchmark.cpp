#include "core/MZ48AudioProcessor.h"
#include "engine/Engine.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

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

void processorProcessBlock (benchmark::State& state)
{
    MZ48AudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    processor.parameters.getParameter ("finish")->setValueNotifyingHost (0.75f);
    processor.parameters.getParameter ("saturate")->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    fillProgramme (input.getWritePointer (0), input.getWritePointer (1), blockSize, 0);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize);
}
} // namespace

BENCHMARK (engineProcess);
BENCHMARK (processorProcessBlock);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
