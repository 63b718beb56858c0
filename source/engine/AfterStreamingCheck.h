#pragma once

#include "engine/OpusRoundTrip.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace mz48
{

/** Measures the true peak the output would reach after a streaming service's Opus
    encoding, on a thread of its own fed through a lock-free queue. */
class AfterStreamingCheck : private juce::Thread
{
public:
    AfterStreamingCheck();
    ~AfterStreamingCheck() override;

    /** Stops the thread, rebuilds everything and starts the thread again. */
    void prepare (double sampleRate);

    /** Real time: queues what fits, drops the rest; takes no lock. */
    void pushSamples (const float* left, const float* right, int n);

    /** Offline: measures the samples at once under the check's lock. */
    void processNow (const float* left, const float* right, int n);

    /** Asks the thread to wake now rather than at its next tick. */
    void wake();

    /** Set to restart the measurement at the thread's next turn. */
    std::atomic<bool> resetRequest { false };

    /** dBTP after the round trip, and the seconds it covers. */
    std::atomic<float> streamedPeakDb { -120.0f };
    std::atomic<float> streamedSeconds { 0.0f };

private:
    void run() override;

    OpusRoundTrip roundTrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AfterStreamingCheck)
};

} // namespace mz48
