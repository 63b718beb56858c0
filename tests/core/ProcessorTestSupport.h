#pragma once

// The processor tests' fixture: a processor per test, prepared at a rate and block size, fed
// whole signals block by block.

#include "core/MZ48AudioProcessor.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace processortest
{
using Signal = std::vector<float>;

/** Counts the latency changes a host would be told about. */
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }
    int latencyChanges = 0;
};

class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override { processor = std::make_unique<MZ48AudioProcessor>(); }

    void prepare (double rate = 48000.0, int block = 512)
    {
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
    }

    void setParameter (const char* id, float plainValue) { setParameterOf (*processor, id, plainValue); }

    /** The same on any processor. */
    static void setParameterOf (MZ48AudioProcessor& p, const char* id, float plainValue)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (p.parameters.getParameterRange (id).convertTo0to1 (plainValue));
    }

    /** Runs left/right through the processor in blocks; returns both output channels. */
    std::pair<Signal, Signal> run (const Signal& left, const Signal& right, int block)
    {
        return runThrough (*processor, left, right, block);
    }

    /** The same through any processor. */
    static std::pair<Signal, Signal> runThrough (MZ48AudioProcessor& p, const Signal& left, const Signal& right,
                                                 int block)
    {
        Signal outLeft (left.size()), outRight (right.size());
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (size_t offset = 0; offset < left.size(); offset += static_cast<size_t> (block))
        {
            const int n = static_cast<int> (std::min (left.size() - offset, static_cast<size_t> (block)));
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, left.data() + offset, n);
            buffer.copyFrom (1, 0, right.data() + offset, n);
            p.processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), n, outLeft.begin() + static_cast<long> (offset));
            std::copy_n (buffer.getReadPointer (1), n, outRight.begin() + static_cast<long> (offset));
        }
        return {outLeft, outRight};
    }

    std::unique_ptr<MZ48AudioProcessor> processor;
};
} // namespace processortest
