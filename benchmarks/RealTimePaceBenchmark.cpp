// The whole processor fed at real-time pace, as a host would feed it: the CPU share of the
// process (every thread: the audio thread, the after-streaming thread and the rest), the
// after-streaming thread's own share, and the slowest processBlock against its budget, in wall
// time and in the audio thread's own CPU time (which a busy machine's preemptions leave out).
// Run by hand: ./NOLQBenchmarks --benchmark_filter=Pace [--pace-seconds=30]

#include "BenchmarkOptions.h"

#include "core/MZ48AudioProcessor.h"
#include "ui/Fonts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <random>
#include <thread>
#include <time.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double cpuSeconds (clockid_t clock)
{
    timespec now{};
    clock_gettime (clock, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

/** The CPU clock of a running juce::Thread; on Linux its id is its pthread handle. */
clockid_t threadClock (const juce::Thread& thread)
{
    clockid_t clock{};
    if (pthread_getcpuclockid (reinterpret_cast<pthread_t> (thread.getThreadId()), &clock) != 0)
        return CLOCK_THREAD_CPUTIME_ID; // never this thread's: the figure then reads as unknown
    return clock;
}

/** Stereo pink noise (Kellet's three-pole filter over white noise) near -18 dBFS RMS. */
juce::AudioBuffer<float> pinkNoise (double rate, double seconds)
{
    const int length = static_cast<int> (rate * seconds);
    juce::AudioBuffer<float> noise (2, length);
    std::mt19937 generator (11);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    for (int c = 0; c < 2; ++c)
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            const float w = white (generator);
            b0 = 0.99765f * b0 + w * 0.0990460f;
            b1 = 0.96300f * b1 + w * 0.2965164f;
            b2 = 0.57000f * b2 + w * 1.0526913f;
            noise.setSample (c, i, 0.08f * (b0 + b1 + b2 + w * 0.1848f));
        }
    }
    return noise;
}

/** Waits (up to 30 s: it runs at low priority) for the font set's one-off warm-up so that its
    thread is not counted. */
void waitForFontWarmUp()
{
    for (int i = 0; i < 3000 && mz48ui::fontWarmUpState.load() != 2; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

/** Feeds one processor block by block, each block when its audio would arrive, and reports
    the CPU shares over the wall time and the slowest block against the callback budget. */
void feedAtRealTimePace (benchmark::State& state, mz48::ListenMode listenMode)
{
    const double rate = static_cast<double> (state.range (0));
    const int block = static_cast<int> (state.range (1));
    const double seconds = benchoptions::paceSeconds;
    const juce::AudioBuffer<float> noise = pinkNoise (rate, std::min (seconds, 20.0));
    const int noiseLength = noise.getNumSamples();

    MZ48AudioProcessor processor;
    waitForFontWarmUp();
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    processor.listenMode = listenMode;
    const clockid_t checkClock = threadClock (processor.getAfterStreamingCheck());

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto blockDuration = std::chrono::duration<double> (block / rate);
    const int blocks = static_cast<int> (seconds * rate / block);
    std::vector<double> blockMs (static_cast<size_t> (blocks));
    double worstBlockCpuMs = 0.0;

    for (auto _ : state)
    {
        const double processStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        const double checkStart = cpuSeconds (checkClock);
        const auto wallStart = Clock::now();

        for (int b = 0, offset = 0; b < blocks; ++b, offset = (offset + block) % (noiseLength - block))
        {
            std::this_thread::sleep_until (wallStart + std::chrono::duration_cast<Clock::duration> (b * blockDuration));
            buffer.copyFrom (0, 0, noise, 0, offset, block);
            buffer.copyFrom (1, 0, noise, 1, offset, block);

            const auto before = Clock::now();
            const double cpuBefore = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            processor.processBlock (buffer, midi);
            const double cpuMs = 1000.0 * (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - cpuBefore);
            blockMs[static_cast<size_t> (b)] =
                std::chrono::duration<double, std::milli> (Clock::now() - before).count();
            worstBlockCpuMs = std::max (worstBlockCpuMs, cpuMs);
        }
        std::this_thread::sleep_until (wallStart +
                                       std::chrono::duration_cast<Clock::duration> (blocks * blockDuration));

        const double wall = std::chrono::duration<double> (Clock::now() - wallStart).count();
        state.SetIterationTime (wall);
        state.counters["all_threads_pct"] = 100.0 * (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processStart) / wall;
        state.counters["check_thread_pct"] = 100.0 * (cpuSeconds (checkClock) - checkStart) / wall;
    }

    std::sort (blockMs.begin(), blockMs.end());
    state.counters["budget_ms"] = 1000.0 * block / rate;
    state.counters["worst_block_ms"] = blockMs.empty() ? 0.0 : blockMs.back();
    state.counters["worst_block_cpu_ms"] = worstBlockCpuMs; // without the time others held the core
    state.counters["p999_block_ms"] = blockMs.empty() ? 0.0 : blockMs[blockMs.size() * 999 / 1000];
}

void normalListeningAtPace (benchmark::State& state)
{
    feedAtRealTimePace (state, mz48::listenNormal);
}

void afterStreamingListeningAtPace (benchmark::State& state)
{
    feedAtRealTimePace (state, mz48::listenAfterStreaming);
}
} // namespace

BENCHMARK (normalListeningAtPace)
    ->Args ({44100, 512})
    ->Args ({48000, 512})
    ->Args ({96000, 512})
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

BENCHMARK (afterStreamingListeningAtPace)
    ->Args ({44100, 128})
    ->Args ({96000, 512})
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
