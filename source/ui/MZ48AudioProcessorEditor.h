#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MZ48AudioProcessor;

/** The plug-in's window. */
class MZ48AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MZ48AudioProcessorEditor (MZ48AudioProcessor& processor);
    ~MZ48AudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    MZ48AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MZ48AudioProcessorEditor)
};
