#pragma once

#include "core/MZ48AudioProcessor.h"
#include "core/Parameters.h"
#include "support/EditorTestPeer.h"
#include "support/MessagePump.h"
#include "support/ProcessorTestPeer.h"
#include "support/RecordingSink.h"
#include "ui/Fonts.h"
#include "ui/MZ48AudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

namespace editortest
{

/** The trace lines written through a sink, kept outside it so they outlive the trace. */
struct TraceRecord : testsupport::SinkRecord
{
    /** The lines without their time stamps ("    12.3 ms  line"). */
    juce::StringArray lines()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        juce::StringArray all;
        all.addLines (bytes.toString());
        all.removeEmptyStrings();
        for (auto& line : all)
            line = line.fromFirstOccurrenceOf (" ms  ", false, false);
        return all;
    }

    /** The index of the first line that is exactly text, or -1. */
    int indexOf (const juce::String& text) { return lines().indexOf (text); }

    /** The lines that start with text. */
    juce::StringArray linesStartingWith (const juce::String& text)
    {
        juce::StringArray found;
        for (const auto& line : lines())
            if (line.startsWith (text))
                found.add (line);
        return found;
    }
};

using testsupport::RecordingSink;

/** A processor with its trace recorded, and its editor made as a host makes it. */
class EditorFixture : public ::testing::Test
{
protected:
    std::shared_ptr<TraceRecord> trace = std::make_shared<TraceRecord>();
    std::unique_ptr<MZ48AudioProcessor> processor;
    std::unique_ptr<MZ48AudioProcessorEditor> editor;

    void SetUp() override
    {
        processor = std::make_unique<MZ48AudioProcessor>();
        MZ48AudioProcessorTestPeer::setTraceSink (*processor, std::make_unique<RecordingSink> (trace));
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        testsupport::pumpPendingMessages();
    }

    void makeEditor()
    {
        editor.reset (dynamic_cast<MZ48AudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    static bool waitForWarmFonts()
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (!mz48ui::fontsWarm() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::Thread::sleep (2);
        return mz48ui::fontsWarm();
    }

    /** Makes the editor and runs its first tick with the fonts warm, which shows the content. */
    void makeShownEditor()
    {
        ASSERT_TRUE (waitForWarmFonts());
        makeEditor();
        editor->timerCallback();
        ASSERT_TRUE (editor->isShown());
    }

    /** Sets a plain parameter value as one gesture, as a control would. */
    void setPlain (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
    }

    float plain (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }
};

} // namespace editortest
