#include "engine/AfterStreamingCheck.h"
#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

namespace
{
/** The round trip's start-up never counts, nor these seconds after it. */
constexpr double settleSeconds = 0.05;

} // namespace

AfterStreamingCheck::AfterStreamingCheck() : juce::Thread ("MZ-48 After streaming") {}

AfterStreamingCheck::~AfterStreamingCheck()
{
    signalThreadShouldExit();
    notify();
    stopThread (stopTimeoutMs);

    fifoBuffer.setSize (0, 0);
    workBuffer.setSize (0, 0);
    fifo.reset();
    roundTrip.release();
}

void AfterStreamingCheck::prepare (double fs)
{
    stopThread (stopTimeoutMs);

    const juce::ScopedLock scope (lock);

    sampleRate = fs;
    ready = roundTrip.prepare (fs, chunkSize);

    // AbstractFifo needs a capacity of at least one even for a rate it cannot use.
    const int capacity = std::max (1, static_cast<int> (fs * queueSeconds));
    fifo = std::make_unique<juce::AbstractFifo> (capacity);
    fifoBuffer.setSize (2, capacity);
    fifoBuffer.clear();
    workBuffer.setSize (2, chunkSize);
    workBuffer.clear();
    for (auto& meter : peakMeters)
        meter = TruePeakMeter (fs);

    resetMeasurement();

    if (ready)
        startThread (juce::Thread::Priority::low);
}

void AfterStreamingCheck::pushSamples (const float* left, const float* right, int n)
{
    if (!ready || fifo == nullptr || n <= 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo->prepareToWrite (n, start1, size1, start2, size2);

    // Raw pointers only: the buffer's own copy helpers read and write its "clear" flag,
    // which the reading side would then share with this thread.
    const float* const input[] = {left, right};
    for (int c = 0; c < 2; ++c)
    {
        juce::FloatVectorOperations::copy (fifoBuffer.getWritePointer (c, start1), input[c], size1);
        if (size2 > 0)
            juce::FloatVectorOperations::copy (fifoBuffer.getWritePointer (c, start2), input[c] + size1, size2);
    }

    // What did not fit is dropped: the audio thread never waits for the check.
    fifo->finishedWrite (size1 + size2);
}

void AfterStreamingCheck::processNow (const float* left, const float* right, int n)
{
    if (!ready)
        return;

    const juce::ScopedLock scope (lock);
    honourResetRequest();

    for (int offset = 0; offset < n; offset += chunkSize)
        measureChunk (left + offset, right + offset, std::min (chunkSize, n - offset));
}

void AfterStreamingCheck::wake()
{
    notify();
}

void AfterStreamingCheck::run()
{
    while (!threadShouldExit())
    {
        wait (tickMs);

        const juce::ScopedLock scope (lock);
        honourResetRequest();
        drainQueue();
    }
}

void AfterStreamingCheck::honourResetRequest()
{
    if (!resetRequest.exchange (false))
        return;

    resetMeasurement();

    // Only the reading side moves, so the audio thread may go on writing meanwhile.
    if (fifo != nullptr)
        fifo->finishedRead (fifo->getNumReady());
}

void AfterStreamingCheck::drainQueue()
{
    if (fifo == nullptr)
        return;

    // A partial chunk waits for the next turn, so every measured chunk is a whole one.
    while (fifo->getNumReady() >= chunkSize && !threadShouldExit())
    {
        readQueue (chunkSize);
        measureChunk (workBuffer.getReadPointer (0), workBuffer.getReadPointer (1), chunkSize);
    }
}

void AfterStreamingCheck::readQueue (int count)
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo->prepareToRead (count, start1, size1, start2, size2);

    for (int c = 0; c < 2; ++c)
    {
        workBuffer.copyFrom (c, 0, fifoBuffer.getReadPointer (c, start1), size1);
        if (size2 > 0)
            workBuffer.copyFrom (c, size1, fifoBuffer.getReadPointer (c, start2), size2);
    }

    fifo->finishedRead (size1 + size2);
}

void AfterStreamingCheck::measureChunk (const float* left, const float* right, int n)
{
    n = std::min (n, chunkSize);
    if (n <= 0)
        return;

    // The caller's audio is never changed: the round trip works on a copy.
    float local[2][chunkSize];
    std::copy (left, left + n, local[0]);
    std::copy (right, right + n, local[1]);
    roundTrip.process (local[0], local[1], n);

    // The samples still inside the skip fill the meters' histories but do not count.
    const int skipped = std::min (skip, n);
    for (int c = 0; c < 2; ++c)
    {
        peakMeters[c].process (local[c], skipped);
        peak = std::max (peak, peakMeters[c].process (local[c] + skipped, n - skipped));
    }
    skip -= skipped;

    seconds += static_cast<double> (n) / sampleRate;
    streamedSeconds = static_cast<float> (seconds);

    // Silence keeps the reset value: a peak of 0 is never converted.
    if (peak > 0.0f)
        streamedPeakDb = std::max (20.0f * std::log10 (peak), floorDb);
}

void AfterStreamingCheck::resetMeasurement()
{
    seconds = 0.0;
    peak = 0.0f;
    for (auto& meter : peakMeters)
        meter.reset();

    roundTrip.reset();

    skip = roundTrip.getLatency() + static_cast<int> (settleSeconds * sampleRate);

    streamedPeakDb = floorDb;
    streamedSeconds = 0.0f;
}

} // namespace mz48
