#pragma once

#include "core/Platform.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace nolqdiag
{

/** The diagnostic line log: sentences stamped with the milliseconds since the trace
    was made, written to an optional sink, plus the block-timing counters and the
    stall watchdog (the thread itself) that reads them.

    The processor attaches no sink and never starts the thread, so in the product
    every line is dropped; a diagnostic build or a test may do both. */
class StartupTrace : public juce::Thread
{
public:
    /** The clock, in milliseconds of the high-resolution counter. */
    using Clock = std::function<double()>;

    /** Names the thread "<traceName> startup trace"; no sink, thread not started.
        The clock is only replaced by tests that need to move time on. */
    explicit StartupTrace (const juce::String& traceName, Clock clockMs = nolq::platform::highResolutionMilliseconds);

    /** Stops the watchdog (up to 2 s) and writes the last line. */
    ~StartupTrace() override;

    /** Writes one stamped line to the sink, if there is one, and flushes. Any thread. */
    void log (const juce::String& line);

    /** Writes the lines with one common stamp and flushes once. Any thread. */
    void logLines (const juce::StringArray& lines);

    /** What a stall line would show of a thread's stack: nothing on this platform. */
    juce::StringArray snapshotLines (const juce::String& sectionName) const;

    /** Attaches the output that lines go to (raw UTF-8); the trace owns and deletes it. */
    void setSink (std::unique_ptr<juce::OutputStream> newSink);

    /** The trace's clock now, in ms (absolute, not elapsed). */
    double nowMs() const;

private:
    nolq::platform::CriticalSection lock;
    std::unique_ptr<juce::OutputStream> sink;
    const Clock clock;
    const double startMs;
    std::shared_ptr<std::atomic<bool>> alive;

public:
    // Block timing, written by the audio thread and taken by the watchdog.

    /** Longest block processing time in µs since the watchdog last read it. */
    std::atomic<float> maxBlockUs{0.0f};
    /** Largest callback lateness in µs since last read. */
    std::atomic<float> maxGapUs{0.0f};
    /** Blocks that took more than half their own duration, since last read. */
    std::atomic<int> lateBlocks{0};
    /** Blocks processed since last read. */
    std::atomic<int> blockCount{0};
    /** Thread whose stack an audio stall would show; 0 = none (always, here). */
    std::atomic<uint64_t> audioSnapshotThread{0};
    /** Thread whose stack a message stall would show; 0 = none (always, here). */
    std::atomic<uint64_t> messageSnapshotThread{0};
    /** Absolute high-resolution time in ms at the end of the last block. */
    std::atomic<double> lastAudioMs{0.0};
    /** Duration of the last block in ms. */
    std::atomic<float> blockBudgetMs{0.0f};

private:
    struct Watchdog;

    void run() override;
    void watchdogPass (Watchdog& w);
    void postPing (Watchdog& w);
    void writeStatistics (Watchdog& w, double elapsed, bool quiet);
    void writeLocked (const juce::String& stamp, const juce::String& line);
    juce::String stampNow() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartupTrace)
};

} // namespace nolqdiag
