// What a state save and a state load cost on the host's thread: the largest state we write, the
// largest block the load still reads, and hostile blocks it refuses.
// Run by hand: ./NOLQBenchmarks --benchmark_filter=state

#include "core/MZ48AudioProcessor.h"
#include "support/StateEnvelope.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
juce::MemoryBlock saveOf (MZ48AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** A locked level and a held report: the largest state we write, about 1.2 KB. */
void makeLargest (MZ48AudioProcessor& processor)
{
    processor.learnState = mz48::learnLocked;
    processor.learnedTrimDb = -3.5f;
    processor.learnedSongLufs = -11.25f;
    processor.reportHeld = true;
    processor.report.time = 1766300000123;
    float value = -40.123456f;
    for (const auto& field : nolq::PublishedReport::fields)
        processor.report.*field.published = (value += 2.25f);
}

juce::MemoryBlock blockOf (const std::string& xml)
{
    return testsupport::stateBlockAround (xml);
}

juce::MemoryBlock largestSaved()
{
    MZ48AudioProcessor processor;
    makeLargest (processor);
    return saveOf (processor);
}

/** Just under the 64 KiB bound: elements the format does not have, each with 64 attributes,
    which the load reads and leaves behind. */
juce::MemoryBlock boundFilledWithUnknownElements()
{
    std::string element = "<Unknown";
    for (int i = 0; i < 64; ++i)
        element += " a" + std::to_string (i) + "=\"1\"";
    element += "/>";
    std::string xml = R"(<MZ48 uiWidth="640">)";
    while (xml.size() + element.size() < 64 * 1024 - 100)
        xml += element;
    return blockOf (xml + "</MZ48>");
}

juce::MemoryBlock thirtyThousandLevels()
{
    std::string xml = R"(<MZ48 uiWidth="640">)";
    for (int i = 0; i < 30000; ++i)
        xml += "<a>";
    for (int i = 0; i < 30000; ++i)
        xml += "</a>";
    return blockOf (xml + "</MZ48>");
}

juce::MemoryBlock aHundredThousandAttributes()
{
    std::string xml = "<MZ48";
    for (int i = 0; i < 100000; ++i)
        xml += " a" + std::to_string (i) + "=\"1\"";
    return blockOf (xml + "/>");
}

/** Just under the bound, refused only at its last byte: every byte is checked. */
juce::MemoryBlock boundFilledAndRefusedAtTheEnd()
{
    return blockOf (R"(<MZ48 uiWidth="640" note=")" + std::string (64 * 1024 - 120, 'x') + "\xff\"/>");
}

void stateSave (benchmark::State& state)
{
    MZ48AudioProcessor processor;
    makeLargest (processor);
    for (auto _ : state)
        benchmark::DoNotOptimize (saveOf (processor).getSize());
}

void stateLoad (benchmark::State& state, juce::MemoryBlock (*makeBlock)())
{
    MZ48AudioProcessor processor;
    const auto block = makeBlock();
    for (auto _ : state)
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    state.SetBytesProcessed (state.iterations() * static_cast<juce::int64> (block.getSize()));
}

/** A save after loading the block: nothing the load left behind may make it slower. */
void stateSaveAfterLoading (benchmark::State& state, juce::MemoryBlock (*makeBlock)())
{
    MZ48AudioProcessor processor;
    const auto block = makeBlock();
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    for (auto _ : state)
        benchmark::DoNotOptimize (saveOf (processor).getSize());
}
} // namespace

BENCHMARK (stateSave)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (stateLoad, largestSaved, largestSaved)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (stateLoad, boundFilledWithUnknownElements, boundFilledWithUnknownElements)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (stateLoad, boundFilledAndRefusedAtTheEnd, boundFilledAndRefusedAtTheEnd)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (stateLoad, thirtyThousandLevels, thirtyThousandLevels)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (stateLoad, aHundredThousandAttributes, aHundredThousandAttributes)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (stateSaveAfterLoading, boundFilledWithUnknownElements, boundFilledWithUnknownElements)
    ->Unit (benchmark::kMicrosecond);
