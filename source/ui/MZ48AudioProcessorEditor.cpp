#include "ui/MZ48AudioProcessorEditor.h"

#include "core/MZ48AudioProcessor.h"

namespace
{
constexpr int designWidth = 760;
constexpr int designHeight = 460;
} // namespace

MZ48AudioProcessorEditor::MZ48AudioProcessorEditor (MZ48AudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth) / designHeight);
    setResizeLimits (designWidth / 2, designHeight / 2, designWidth * 2, designHeight * 2);
    setSize (designWidth, designHeight);
}

MZ48AudioProcessorEditor::~MZ48AudioProcessorEditor()
{
    processor.listenMode = 0;
}

void MZ48AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d21));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (static_cast<float> (getHeight()) / 12.0f));
    g.drawText ("NOLQ Sorvalin", getLocalBounds(), juce::Justification::centred);
}

void MZ48AudioProcessorEditor::resized() {}
