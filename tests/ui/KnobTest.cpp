/*
 * Drives a knob tied to the finish parameter of a test host and judges it by rendered pixels, by
 * its text box and by the host's counts. SetUp builds the same 192 x 212 knob for every test, so
 * the pixel positions below depend on that size and on the dial diameter of 172. Values flow both
 * ways through the attachment: the host moves the knob, and a drag on the knob changes the
 * parameter inside one gesture.
 */
#include "ui/Knob.h"
#include "UiTestSupport.h"

#include <cmath>

namespace
{

class KnobTest : public uitest::WidgetTest
{
protected:
    testsupport::ParameterHost host;
    mz48ui::Knob knob{"How much finishing."};
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    void SetUp() override
    {
        knob.setLookAndFeel (&look);
        knob.getProperties().set ("dia", 172);
        knob.getProperties().set ("valueSize", 20.0);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 120, 28);
        knob.setBounds (0, 0, 192, 212);
        // The attachment also gives the slider the parameter's range, so the tests can set plain
        // values such as 7.5.
        attachment =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (host.tree, paramId::finish, knob);
    }

    void TearDown() override
    {
        attachment.reset();
        knob.setLookAndFeel (nullptr);
    }

    /** The angle (clockwise from 12 o'clock, radians) of the dial's light indicator strip. */
    float indicatorAngle (const juce::String& name)
    {
        const auto image = snapshot (knob, name);
        // Half the width of 192, and a dial that starts 3 px down with a radius of 86.
        const auto cx = 96.0f, cy = 3.0f + 86.0f;
        double sx = 0.0, sy = 0.0;
        int n = 0;
        for (int y = 0; y < 3 + 172; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y);
                    c.getAlpha() == 255 && c.getRed() >= 235 && c.getGreen() >= 235 && c.getBlue() >= 230)
                {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
        // EXPECT, since ASSERT cannot be used in a function that returns a value. With no match
        // the angle becomes NaN, which fails the caller's comparison too.
        EXPECT_GT (n, 20) << name;
        const auto mx = static_cast<float> (sx / n) - cx, my = static_cast<float> (sy / n) - cy;
        // Screen y grows downwards, so atan2 (mx, -my) is 0 at the top and pi / 2 at the right.
        auto angle = std::atan2 (mx, -my);
        if (angle < 0.0f)
            angle += juce::MathConstants<float>::twoPi;
        return angle;
    }
};

TEST_F (KnobTest, IndicatorTurnsClockwiseWithTheValue)
{
    const float values[]{0.0f, 2.5f, 5.0f, 7.5f, 10.0f};
    const float expected[]{1.25f, 1.625f, 2.0f, 2.375f, 2.75f}; // multiples of pi, 1.5 pi of sweep
    for (size_t i = 0; i < std::size (values); ++i)
    {
        knob.setValue (values[i], juce::dontSendNotification);
        auto angle = indicatorAngle ("knob_" + juce::String (values[i]));
        // The sweep passes 12 o'clock at 2 pi, so smaller angles count as the next turn: at value
        // 10, 0.75 pi becomes 2.75 pi.
        if (angle < juce::MathConstants<float>::pi)
            angle += juce::MathConstants<float>::twoPi;
        EXPECT_NEAR (angle, expected[i] * juce::MathConstants<float>::pi, 0.05f) << values[i];
    }
}

TEST_F (KnobTest, ValueBoxUsesTheLookAndTheValueSize)
{
    auto* box = dynamic_cast<juce::Label*> (knob.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 20.0f);
    EXPECT_EQ (box->getFont().getTypefacePtr(), sharedFonts->valueBold);
    EXPECT_TRUE (box->isEditable());
}

TEST_F (KnobTest, DisabledKnobFadesItsIndicator)
{
    knob.setValue (5.0, juce::dontSendNotification);
    knob.setEnabled (false);
    const auto image = snapshot (knob, "knob_disabled");
    // The area stops at 175, the dial's lower edge, to keep the value text out of the count.
    const auto bright = uitest::countPixels (
        image, {0, 0, 192, 175},
        [] (juce::Colour c) { return c.getAlpha() == 255 && c.getRed() >= 235 && c.getGreen() >= 235; });
    EXPECT_EQ (bright, 0);
}

TEST_F (KnobTest, VerticalDragIsOneGesture)
{
    host.setPlain (paramId::finish, 5.0f);
    ASSERT_FLOAT_EQ (static_cast<float> (knob.getValue()), 5.0f);
    const juce::Point<float> down (96.0f, 100.0f);

    knob.mouseDown (uitest::mouseEvent (knob, down, down));
    for (int dy = 1; dy <= 52; ++dy)
        knob.mouseDrag (uitest::mouseEvent (knob, down.translated (0.0f, static_cast<float> (-dy)), down));
    knob.mouseUp (uitest::mouseEvent (knob, down.translated (0.0f, -52.0f), down));

    // 260 px cover the whole range of 10, so 52 px up add 2.
    EXPECT_NEAR (host.plainValue (paramId::finish), 7.0f, 0.01f);
    EXPECT_EQ (host.gesturesBegun, 1);
    EXPECT_EQ (host.gesturesEnded, 1);
}

} // namespace
