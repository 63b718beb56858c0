#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace testsupport
{

/** Records what a host would see of parameter edits: gesture begins ('b'), value
    changes ('v') and gesture ends ('e'), with the parameter's index. */
class GestureLog : public juce::AudioProcessorListener
{
public:
    struct Event
    {
        char kind;
        int parameterIndex;
        float value;
    };

    explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    GestureLog (const GestureLog&) = delete;
    GestureLog& operator= (const GestureLog&) = delete;

    /** The events as text, such as "b0 v0 e0"; values left out. */
    std::string sequence() const
    {
        std::string text;
        for (const auto& event : events)
            text += (text.empty() ? "" : " ") + std::string (1, event.kind) + std::to_string (event.parameterIndex);
        return text;
    }

    int count (char kind) const
    {
        int n = 0;
        for (const auto& event : events)
            n += event.kind == kind ? 1 : 0;
        return n;
    }

    std::vector<Event> events;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ 'v', index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'b', index, 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', index, 0.0f });
    }

    juce::AudioProcessor& processor;
};

} // namespace testsupport
