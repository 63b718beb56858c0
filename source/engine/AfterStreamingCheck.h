#pragma once

#include "engine/Decibels.h"
#include "engine/OpusRoundTrip.h"
#include "engine/meters/TruePeakMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace mz48
{

/** Measures the true peak the output would reach after a streaming service's Opus
    encoding. In real time the audio thread only queues samples and the thread
    "MZ-48 After streaming" codes and measures them; during an offline render the
    audio thread measures inline under the check's lock so that every sample counts. */
class AfterStreamingCheck : public juce::Thread
{
public:
    AfterStreamingCheck();
    ~AfterStreamingCheck() override;

    /** Message thread: stops the thread, rebuilds everything for the rate in Hz and
        starts the thread again when the round trip could be prepared. */
    void prepare (double fs);

    /** Audio thread, real time: queues what fits, drops the rest; takes no lock. */
    void pushSamples (const float* left, const float* right, int n);

    /** Audio thread, offline: measures the samples at once under the check's lock,
        in chunks of 1024; may wait for the thread to finish its current piece. */
    void processNow (const float* left, const float* right, int n);

    /** Wakes the thread now rather than at its next 40 ms tick. */
    void wake();

    /** True peak after the round trip in dBTP, measured as the output's (BS.1770), -120 until
        a peak has counted; written by whoever holds the lock, read by the processor without it. */
    std::atomic<float> streamedPeakDb{floorDb};

    /** Seconds measured since the last reset, written with streamedPeakDb. */
    std::atomic<float> streamedSeconds{0.0f};

    /** Frames per measured chunk and the round trip's block size. */
    static constexpr int chunkSize = 1024;

    /** Seconds of audio the queue holds. */
    static constexpr double queueSeconds = 4.0;

    /** Longest wait between two turns of the thread, in ms. */
    static constexpr int tickMs = 40;

    /** Longest wait for the thread to stop, in ms. */
    static constexpr int stopTimeoutMs = 3000;

private:
    void run() override;
    void measureChunk (const float* left, const float* right, int n);
    void resetMeasurement();
    void honourResetRequest();
    void drainQueue();
    void readQueue (int count);

    juce::CriticalSection lock;
    double sampleRate = 48000.0;
    bool ready = false;
    OpusRoundTrip roundTrip;
    std::unique_ptr<juce::AbstractFifo> fifo;
    juce::AudioBuffer<float> fifoBuffer;
    juce::AudioBuffer<float> workBuffer;
    TruePeakMeter peakMeters[2];
    double seconds = 0.0;
    float peak = 0.0f;
    int skip = 0;

public:
    /** Set by the processor to restart the measurement; honoured by whoever next holds the
        lock (the thread, or the audio thread during a bounce), which also empties the queue. */
    std::atomic<bool> resetRequest{false};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AfterStreamingCheck)
};

} // namespace mz48
