/*
 * Sets up a rotary slider once in its constructor and repaints it whole on entry and exit, as its
 * look changes under the mouse.
 */
#include "ui/Knob.h"

namespace mz48ui
{

Knob::Knob (const juce::String& tooltip)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // 225 to 495 degrees clockwise from the top, so half-way points straight up.
    setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 120, 26);
    setMouseDragSensitivity (260);
    setVelocityBasedMode (false);
    setVelocityModeParameters (0.6, 1, 0.08, true, juce::ModifierKeys::shiftModifier);
    setTooltip (tooltip);
}

Knob::~Knob() = default;

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    repaint();
}

} // namespace mz48ui
