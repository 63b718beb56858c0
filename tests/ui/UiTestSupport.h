#pragma once

#include "support/ParameterHost.h"
#include "ui/Fonts.h"
#include "ui/Look.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{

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
