#pragma once

#include "core/Parameters.h"
#include "ui/Fonts.h"
#include "ui/Look.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{

/** A bare processor with the product's parameter tree that counts change gestures. */
class GestureHost : public juce::AudioProcessor, private juce::AudioProcessorListener
{
public:
    GestureHost() : tree (*this, nullptr, "MZ48", createParameterLayout()) { addListener (this); }
    ~GestureHost() override { removeListener (this); }

    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::RangedAudioParameter& parameter (const char* id) { return *tree.getParameter (id); }
    float plainValue (const char* id) { return tree.getRawParameterValue (id)->load(); }

    /** Sets a plain value without a gesture, as a host or a program change would. */
    void setPlain (const char* id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    juce::AudioProcessorValueTreeState tree;
    int gesturesBegun = 0;
    int gesturesEnded = 0;
    int valueChanges = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++valueChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gesturesBegun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gesturesEnded; }
};

/** A synthetic mouse event on component c at pos, with the button gone down at down. */
inline juce::MouseEvent
mouseEvent (juce::Component& c, juce::Point<float> pos, juce::Point<float> down,
            juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, pos, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now,
                             down, now, clicks, pos != down);
}

/** Keeps the font set alive and holds the product's look for the widgets, as the editor does. */
class WidgetTest : public ::testing::Test
{
protected:
    juce::SharedResourcePointer<mz48ui::Fonts> sharedFonts;
    mz48ui::Look look;

    /** The component drawn into an image at scale 1; saved as a PNG when NOLQ_UI_SNAPSHOTS names a folder. */
    juce::Image snapshot (juce::Component& c, const juce::String& name)
    {
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        const auto folder = juce::SystemStats::getEnvironmentVariable ("NOLQ_UI_SNAPSHOTS", {});
        if (folder.isNotEmpty())
        {
            const auto file = juce::File (folder).getChildFile (name + ".png");
            file.deleteFile();
            // Over the panel's colour and at twice the size, for looking at.
            juce::Image shown (juce::Image::ARGB, image.getWidth() * 2, image.getHeight() * 2, true);
            juce::Graphics g (shown);
            g.fillAll (juce::Colour (0xff1c1c1d));
            g.drawImageTransformed (image, juce::AffineTransform::scale (2.0f));
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (shown, out);
        }
        return image;
    }
};

inline bool isReddish (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() < 120 && c.getBlue() < 120;
}

/** Pixels of image inside area for which test holds. */
template <typename Test> int countPixels (const juce::Image& image, juce::Rectangle<int> area, Test test)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++n;
    return n;
}

} // namespace uitest
