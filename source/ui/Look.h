#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mz48ui
{

/** The editor's look-and-feel: the palette's colours, pill-faced buttons, dark tooltip and bubble
    cards, a dotted corner resizer, the knob's dial and value box, and the shared font set. */
class Look : public juce::LookAndFeel_V4
{
public:
    /** Sets the colour ids of every component the UI can show. */
    Look();
    ~Look() override;

    // Button
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    // BubbleComponent
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    // AlertWindow
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Label
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // Slider
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    // ResizableWindow
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
};

/** Where a tooltip of size w x h opens for the pointer at p inside area: below and right of the
    pointer, flipped left or above once the pointer is past the area's middle, kept inside area. */
juce::Rectangle<int> tooltipPlacement (int w, int h, juce::Point<int> p, juce::Rectangle<int> area);

} // namespace mz48ui
