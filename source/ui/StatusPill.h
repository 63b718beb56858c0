#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mz48ui
{

/** A pill-shaped button with an LED and a short text; its owner sets the state and the pulse
    phase and reacts to clicks. */
class StatusPill : public juce::Component, public juce::SettableTooltipClient
{
public:
    StatusPill();
    ~StatusPill() override;

    /** Stores the state and repaints, unless nothing changed and the LED does not pulse. A
        pulsing LED whose text, colour and face are unchanged repaints only the LED, at the
        phase of this call. */
    void setState (const juce::String& newText, juce::Colour newColour, bool shouldPulse);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onClick; ///< called when a click is released on the pill
    float phase = 0.0f;            ///< pulse phase in radians, advanced by the owner; drawn as of the last setState

    /** The pill's text. */
    const juce::String& getText() const noexcept { return text; }
    /** The LED colour; transparent or idle means unlit. */
    juce::Colour getColour() const noexcept { return colour; }
    /** Whether the LED pulses. */
    bool isPulsing() const noexcept { return pulse; }

private:
    juce::String text;
    juce::Colour colour{0x00000000};
    bool pulse = false;
    float shownPhase = 0.0f; ///< the phase the LED is drawn at, taken from phase by setState
    bool shownHover = false; ///< whether the face was last drawn highlighted

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusPill)
};

/** Whether a pill LED of this colour is lit: neither idle nor of alpha 0. */
bool pillLedLit (juce::Colour colour);

/** The LED colour drawn for a pill: a pulsing LED's alpha swings with sin (phase) between 0.45 and 1 of its own. */
juce::Colour pillLedColour (juce::Colour colour, bool pulse, float phase);

/** The area a pill's LED and its glow cover, for a pill of height h. */
juce::Rectangle<int> pillLedArea (int h);

/** Whether integer point (x, y) lies on a pill of size w x h. */
bool pillContains (int x, int y, int w, int h);

} // namespace mz48ui
