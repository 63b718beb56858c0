/*
 * Draws a pill from the state its owner sets and passes on clicks. setState stores the state and
 * asks for a repaint, and paint derives the LED from the colour and phase through the two free
 * functions.
 */
#include "ui/StatusPill.h"

#include "ui/PaintHelpers.h"
#include "ui/Palette.h"

#include <cmath>

namespace mz48ui
{

bool pillLedLit (juce::Colour colour)
{
    return colour != Palette::idle && colour.getAlpha() != 0;
}

juce::Colour pillLedColour (juce::Colour colour, bool pulse, float phase)
{
    if (!pillLedLit (colour))
        return Palette::alert;
    // Phase 0 gives 0.5 * 0.55 + 0.45 = 0.725, the middle of the swing.
    const auto factor = pulse ? (std::sin (phase) * 0.5f + 0.5f) * 0.55f + 0.45f : 1.0f;
    return colour.withMultipliedAlpha (factor);
}

bool pillContains (int x, int y, int w, int h)
{
    return x >= 0 && x < w && y >= 0 && y < h;
}

StatusPill::StatusPill() = default;

StatusPill::~StatusPill()
{
    onClick = nullptr;
}

void StatusPill::setState (const juce::String& newText, juce::Colour newColour, bool shouldPulse)
{
    // Changing phase triggers no repaint by itself, so a pulsing state always gets past this
    // check.
    if (newText == text && newColour == colour && shouldPulse == pulse && !shouldPulse)
        return;
    text = newText;
    colour = newColour;
    pulse = shouldPulse;
    repaint();
}

void StatusPill::paint (juce::Graphics& g)
{
    paintPill (g, getLocalBounds().toFloat(), text, isMouseOver (true), false, true, pillLedLit (colour), 10.0f,
               pillLedColour (colour, pulse, phase));
}

void StatusPill::mouseUp (const juce::MouseEvent& e)
{
    // JUCE also sends the release when the mouse was dragged off the pill, so the position is
    // checked.
    if (onClick != nullptr && pillContains (e.x, e.y, getWidth(), getHeight()))
        onClick();
}

} // namespace mz48ui
