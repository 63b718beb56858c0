// Real-time factor of the whole processor: audio seconds processed per second of CPU.
// Run by hand: ./NOLQBenchmarks [--seconds=60]

#include "core/MZ48AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace
{
double audioSeconds = 60.0;

void processorRealTimeFactor (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const int block = static_cast<int> (state.range (1));
    const int length = static_cast<int> (rate * audioSeconds);

    juce::AudioBuffer<float> noise (2, length);
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            noise.setSample (c, i, uniform (generator));

    MZ48AudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int offset = 0; offset + block <= length; offset += block)
        {
            buffer.copyFrom (0, 0, noise, 0, offset, block);
            buffer.copyFrom (1, 0, noise, 1, offset, block);
            processor.processBlock (buffer, midi);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["audio_seconds_per_cpu_second"] = benchmark::Counter (audioSeconds * static_cast<double> (state.iterations()),
                                                            benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processorRealTimeFactor)->Args ({ 44100, 512 })->Args ({ 48000, 512 })->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // Our own flag first: how many seconds of noise each iteration processes.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--seconds=", 10) == 0)
        {
            audioSeconds = std::atof (argv[i] + 10);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
