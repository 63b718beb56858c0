#pragma once

#include "core/Platform.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace nolqdiag
{

/** The diagnostic line log: sentences stamped with the milliseconds since the trace
    was made, written to an optional sink, and the block-timing counters a stall
    watchdog reads. */
class StartupTrace : public juce::Thread
{
public:
    explicit StartupTrace (const juce::String& traceName);
    ~StartupTrace() override;

    /** Writes one stamped line to the sink, if there is one. Any thread. */
    void log (const juce::String& line);

    /** Attaches the output that lines go to; the trace owns it. */
    void setSink (std::unique_ptr<juce::OutputStream> newSink);

    /** Longest block in µs since the watchdog last read it. */
    std::atomic<float> maxBlockUs { 0.0f };
    /** Largest callback lateness in µs since last read. */
    std::atomic<float> maxGapUs { 0.0f };
    std::atomic<int> lateBlocks { 0 };
    std::atomic<int> blockCount { 0 };
    std::atomic<uint64_t> audioSnapshotThread { 0 };
    std::atomic<uint64_t> messageSnapshotThread { 0 };
    /** Absolute high-resolution time in ms at the end of the last block. */
    std::atomic<double> lastAudioMs { 0.0 };
    /** Duration of the last block in ms. */
    std::atomic<float> blockBudgetMs { 0.0f };

private:
    void run() override;
    void writeLine (const juce::String& stamp, const juce::String& line);

    nolq::platform::CriticalSection lock;
    std::unique_ptr<juce::OutputStream> sink;
    const double startMs;
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartupTrace)
};

} // namespace nolqdiag
