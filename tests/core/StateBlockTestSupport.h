#pragma once

// Helpers of the state block tests: blocks made by hand, a report filled with distinct values and
// a processor per test.

#include "core/MZ48AudioProcessor.h"
#include "support/GestureLog.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace statetest
{
using Processor = MZ48AudioProcessor;

inline juce::MemoryBlock save (Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void load (Processor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** A block in the binary XML envelope around any text, with the magic and length given. */
inline juce::MemoryBlock envelope (const std::string& text, juce::uint32 magic = 0x21324356u)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (magic));
    out.writeInt (static_cast<int> (text.size() + 1));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock blockFromXml (const std::string& xml)
{
    return envelope ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + xml);
}

inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

inline std::vector<std::string> attributeNames (const juce::XmlElement& xml)
{
    std::vector<std::string> names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.push_back (xml.getAttributeName (i).toStdString());
    return names;
}

inline float plain (Processor& processor, const char* id)
{
    auto* p = processor.parameters.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

inline void setPlain (Processor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** One undoable step, so a test can see whether a load kept the history. */
inline void makeUndoStep (Processor& processor)
{
    auto* p = processor.parameters.getParameter ("finish");
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (6.0f));
    p->endChangeGesture();
    processor.getParamUndo()->commitPending();
}

/** A processor with extras of its own and one undoable step, to load a block into and see
    whether it changed nothing: the same save, no gesture, the history kept. */
struct RefusalProbe
{
    Processor processor;
    juce::MemoryBlock before;
    testsupport::GestureLog log{processor};

    RefusalProbe()
    {
        // Every parameter moved away and back, as in a session: the framework then writes a
        // loaded value back to the tree only when the parameter moves.
        for (auto* parameter : processor.getParameters())
        {
            const float value = parameter->getValue();
            parameter->setValueNotifyingHost (1.0f - value);
            parameter->setValueNotifyingHost (value);
        }
        processor.uiWidth = 321;
        processor.currentProgram = 2;
        makeUndoStep (processor);
        before = save (processor);
        log.events.clear();
    }

    void expectUnchanged()
    {
        EXPECT_TRUE (log.events.empty());
        EXPECT_EQ (save (processor), before);
        EXPECT_TRUE (processor.getParamUndo()->undo()) << "a refused block keeps the history";
        EXPECT_NEAR (plain (processor, "finish"), 5.0f, 1.0e-4f);
    }
};

/** The report's float members after "time", in saving order, with their defaults on load. */
struct ReportMember
{
    const char* name;
    std::atomic<float> Processor::PublishedReport::*member;
    float fallback;
};

using R = Processor::PublishedReport;
inline const ReportMember reportMembers[] = {
    {"seconds", &R::seconds, 0.0f},
    {"truePeakDb", &R::truePeakDb, -120.0f},
    {"lowCorrelation", &R::lowCorrelation, 1.0f},
    {"lowSideDb", &R::lowSideDb, -120.0f},
    {"harshPerMinute", &R::harshPerMinute, 0.0f},
    {"harshHz", &R::harshHz, 0.0f},
    {"plrDb", &R::plrDb, 0.0f},
    {"inputPeakDb", &R::inputPeakDb, -120.0f},
    {"guardMaxDb", &R::guardMaxDb, 0.0f},
    {"toneSeconds", &R::toneSeconds, 0.0f},
    {"toneLowDb", &R::toneLowDb, 0.0f},
    {"toneLowMidDb", &R::toneLowMidDb, 0.0f},
    {"tonePresDb", &R::tonePresDb, 0.0f},
    {"toneAirDb", &R::toneAirDb, 0.0f},
    {"tonePeakDb", &R::tonePeakDb, 0.0f},
    {"tonePeakHz", &R::tonePeakHz, 0.0f},
    {"streamedPeakDb", &R::streamedPeakDb, -120.0f},
    {"streamedSeconds", &R::streamedSeconds, 0.0f},
    {"heardSeconds", &R::heardSeconds, 0.0f},
};

/** A report of distinct, exactly representable values. */
inline void fillReport (Processor& processor)
{
    processor.reportHeld = true;
    processor.report.time = 1766300000123;
    float value = -40.0f;
    for (const auto& field : reportMembers)
    {
        processor.report.*field.member = value;
        value += 2.25f;
    }
}

inline void expectFilledReport (Processor& processor)
{
    EXPECT_TRUE (processor.reportHeld.load());
    EXPECT_EQ (processor.report.time.load(), 1766300000123);
    float value = -40.0f;
    for (const auto& field : reportMembers)
    {
        EXPECT_EQ ((processor.report.*field.member).load(), value) << field.name;
        value += 2.25f;
    }
}

inline void lockLearner (Processor& processor, float trimDb, float songLufs)
{
    processor.learnState = mz48::learnLocked;
    processor.learnedTrimDb = trimDb;
    processor.learnedSongLufs = songLufs;
}

/** Runs blocks of a 1 kHz sine through a prepared processor and returns the left output. */
inline std::vector<float> processSine (Processor& processor, int blocks)
{
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> output;
    int t = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, ++t)
        {
            const auto x =
                static_cast<float> (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t / 48000.0));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            output.push_back (buffer.getSample (0, i));
            EXPECT_TRUE (std::isfinite (buffer.getSample (1, i)));
        }
    }
    return output;
}

struct StateBlock : public ::testing::Test
{
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();

    void TearDown() override
    {
        processor.reset();
        testsupport::pumpPendingMessages();
    }
};

/** The first size bytes of a block. */
inline juce::MemoryBlock truncated (const juce::MemoryBlock& block, size_t size)
{
    return juce::MemoryBlock (block.getData(), size);
}
} // namespace statetest
