// The editor open in a window on the desktop, as a host shows it, ticking from the message loop
// (on its window's vertical blank, or its timer where none comes): the CPU share of the whole
// process (every thread: the message thread that paints, the audio thread, the after-streaming
// thread and the rest) at rest with no audio, and with stereo pink noise at -20 dBFS RMS fed
// at real-time pace, the meters moving. Needs a display (Xvfb will do). Run by hand:
//   xvfb-run -a -s "-screen 0 1600x1200x24" ./NOLQBenchmarks --benchmark_filter='AtRest|Playing' [--pace-seconds=10]

#include "BenchmarkOptions.h"

#include "core/MZ48AudioProcessor.h"
#include "support/LenientXErrors.h"
#include "ui/Fonts.h"
#include "ui/MZ48AudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <time.h>

namespace juce
{
// The Linux message loop, one message at a time; the host's loop (runDispatchLoop) is the same.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double processCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

/** Ten seconds of stereo pink noise (Paul Kellet's economy filter), scaled to -20 dBFS RMS. */
juce::AudioBuffer<float> pinkNoiseAtMinus20()
{
    const int length = static_cast<int> (sampleRate * 10.0);
    juce::AudioBuffer<float> noise (2, length);
    std::mt19937 generator (20);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    for (int c = 0; c < 2; ++c)
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        auto* out = noise.getWritePointer (c);
        for (int i = 0; i < length; ++i)
        {
            const float w = white (generator);
            b0 = 0.99765f * b0 + w * 0.0990460f;
            b1 = 0.96300f * b1 + w * 0.2965164f;
            b2 = 0.57000f * b2 + w * 1.0526913f;
            out[i] = b0 + b1 + b2 + w * 0.1848f;
        }
        noise.applyGain (c, 0, length, 0.1f / noise.getRMSLevel (c, 0, length));
    }
    return noise;
}

/** Feeds the processor block by block, each block when its audio would arrive, until stopped. */
class AudioFeed
{
public:
    explicit AudioFeed (MZ48AudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioFeed()
    {
        stop = true;
        thread.join();
    }

private:
    MZ48AudioProcessor& processor;
    const juce::AudioBuffer<float> noise = pinkNoiseAtMinus20();
    std::atomic<bool> stop{false};
    std::thread thread;

    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockDuration = std::chrono::duration<double> (blockSize / sampleRate);
        const auto start = Clock::now();
        for (int b = 0, offset = 0; !stop; ++b, offset = (offset + blockSize) % (noise.getNumSamples() - blockSize))
        {
            std::this_thread::sleep_until (start + std::chrono::duration_cast<Clock::duration> (b * blockDuration));
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, noise, c, offset, blockSize);
            processor.processBlock (buffer, midi);
        }
    }
};

/** Runs the message loop for about the given wall time; the editor's timer wakes it every tick. */
void runMessageLoopFor (double seconds)
{
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    while (Clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Prepares the processor once the font set's one-off warm-up is done: that runs at low
    priority on a thread of its own and is not the editor's cost. */
void prepareOnceWarm (MZ48AudioProcessor& processor)
{
    for (int i = 0; i < 3000 && !mz48ui::fontsWarm(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

/** The CPU share of the whole process while the message loop runs for --pace-seconds, and the
    editor's ticks a second when there is one (about 30 however they are paced). */
void measureMessageLoop (benchmark::State& state, const MZ48AudioProcessorEditor* editor = nullptr)
{
    for (auto _ : state)
    {
        const int tickStart = editor != nullptr ? editor->getTick() : 0;
        const double cpuStart = processCpuSeconds();
        const auto wallStart = Clock::now();
        runMessageLoopFor (benchoptions::paceSeconds);
        const double wall = std::chrono::duration<double> (Clock::now() - wallStart).count();
        state.SetIterationTime (wall);
        state.counters["all_threads_pct"] = 100.0 * (processCpuSeconds() - cpuStart) / wall;
        if (editor != nullptr)
            state.counters["ticks_per_s"] = (editor->getTick() - tickStart) / wall;
    }
}

void editorOpen (benchmark::State& state, bool playing)
{
    MZ48AudioProcessor processor;
    prepareOnceWarm (processor);

    testsupport::installLenientXErrorHandler();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    std::unique_ptr<AudioFeed> feed (playing ? new AudioFeed (processor) : nullptr);

    // Until the window is revealed, then a second more, so that the first paints are not counted.
    const auto* ours = dynamic_cast<MZ48AudioProcessorEditor*> (editor.get());
    for (int i = 0; i < 300 && (ours == nullptr || !ours->isShown()); ++i)
        runMessageLoopFor (0.1);
    runMessageLoopFor (1.0);

    measureMessageLoop (state, ours);

    feed.reset();
    editor.reset();
}

/** The floor the framework sets: an empty window of the editor's size, with the processor made
    and prepared but no editor. JUCE's Linux windows dispatch their repaints from a timer at the
    display's refresh rate, 100 Hz where the display names none, as Xvfb's does not; the editor
    gives such a display its tick's rate, so this runs first, before any editor was made. */
void emptyWindowAtRest (benchmark::State& state)
{
    MZ48AudioProcessor processor;
    prepareOnceWarm (processor);

    testsupport::installLenientXErrorHandler();
    juce::Component window;
    window.setSize (MZ48AudioProcessorEditor::designWidth, MZ48AudioProcessorEditor::designHeight);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    runMessageLoopFor (1.0);
    measureMessageLoop (state);
}

/** What the process costs at rest with no window at all: the processor made and prepared, the
    message loop running its timer. What the editor adds is the difference. */
void noWindowAtRest (benchmark::State& state)
{
    MZ48AudioProcessor processor;
    prepareOnceWarm (processor);
    runMessageLoopFor (1.0);
    measureMessageLoop (state);
}

void editorAtRest (benchmark::State& state)
{
    editorOpen (state, false);
}

void editorPlaying (benchmark::State& state)
{
    editorOpen (state, true);
}
} // namespace

BENCHMARK (noWindowAtRest)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (emptyWindowAtRest)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (editorAtRest)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (editorPlaying)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
