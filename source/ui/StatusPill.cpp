/*
 * Draws a clickable pill with an LED and keeps its repaints small while the LED pulses. setState()
 * takes a snapshot of the owner's phase, and paint() draws from that snapshot through the free
 * helper functions. The owner therefore advances phase first and calls setState() after it, or the
 * pulse stands still.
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
    // Phase 0 gives 0.5 * 0.55 + 0.45 = 0.725; a sine of 1 gives 1.0 and a sine of -1 gives 0.45,
    // so a pulsing LED never goes out.
    const auto factor = pulse ? (std::sin (phase) * 0.5f + 0.5f) * 0.55f + 0.45f : 1.0f;
    return colour.withMultipliedAlpha (factor);
}

juce::Rectangle<int> pillLedArea (int h)
{
    // Where paintPill puts a 5.5-pixel LED: 10.5 pixels in plus 3 on its face, halfway down
    // the face (the pill less 0.5 all round and 1.5 more off the bottom); the glow is 13.5 across.
    const auto faceHeight = juce::jmax (0.0f, static_cast<float> (h) - 1.0f - 1.5f);
    // For h = 32 the face is 29.5 high and the centre lies at y 15.25; the result spans x 5 to 22
    // and y 7 to 23.
    const juce::Point<float> centre (13.5f, 0.5f + faceHeight / 2.0f);
    return juce::Rectangle<float> (13.5f, 13.5f).withCentre (centre).getSmallestIntegerContainer().expanded (1);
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
    // Has to be worked out before the members below take the new values.
    const auto unchanged = newText == text && newColour == colour && shouldPulse == pulse;
    if (unchanged && !shouldPulse)
        return;
    text = newText;
    colour = newColour;
    pulse = shouldPulse;
    shownPhase = phase;

    const auto hover = isMouseOver (true);
    if (unchanged && hover == shownHover)
        repaint (pillLedArea (getHeight()));
    else
        repaint();
    shownHover = hover;
}

void StatusPill::paint (juce::Graphics& g)
{
    paintPill (g, getLocalBounds().toFloat(), text, isMouseOver (true), false, true, pillLedLit (colour), 10.0f,
               pillLedColour (colour, pulse, shownPhase));
}

void StatusPill::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed, even when the pointer has left it,
    // so the position is checked here.
    if (onClick != nullptr && pillContains (e.x, e.y, getWidth(), getHeight()))
        onClick();
}

} // namespace mz48ui
