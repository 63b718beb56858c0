// Real-time factor of the whole processor: audio seconds processed per second of CPU.
// Run by hand: ./NOLQBenchmarks [--seconds=60] [--pace-seconds=10]

#include "BenchmarkOptions.h"

#include "core/MZ48AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace
{
using benchoptions::audioSeconds;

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

namespace
{
/** Takes our own flag out of the arguments when present; true when it was. */
bool takeFlag (int& argc, char** argv, const char* prefix, double& value)
{
    const size_t length = std::strlen (prefix);
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], prefix, length) == 0)
        {
            value = std::atof (argv[i] + length);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    }
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    // Our own flags first: seconds of noise per real-time-factor iteration, and wall-clock
    // seconds per run at real-time pace.
    takeFlag (argc, argv, "--seconds=", benchoptions::audioSeconds);
    takeFlag (argc, argv, "--pace-seconds=", benchoptions::paceSeconds);

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
