#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The kit's free paint functions. Each takes the Graphics it draws into first, changes its colour,
// fill and font as it goes and leaves its clip region as it found it. Message thread, inside paint.
namespace mz48ui
{

/** The minus sign U+2212 that numbers shown to the user carry instead of the hyphen. */
const juce::String& minusSign();

/** The textured panel: flat fill, tiled grain, 1 px outline. */
void paintPanel (juce::Graphics& g, const juce::Rectangle<float>& area, float cornerRadius);

/** The shared 128 x 128 grain image, made once per process from a fixed seed. */
const juce::Image& grainTexture();

/** An inset well: dark gradient, inner shadow along the top, faint lower lip. */
void paintWell (juce::Graphics& g, const juce::Rectangle<float>& area, float cornerRadius);

/** An LED of the given diameter in pixels; lit ones get two halos and a specular spot. */
void paintLed (juce::Graphics& g, juce::Point<float> centre, bool on, juce::Colour colour, float diameter);

/** A section heading between two rules with end ticks; alpha multiplies every colour (0..1). */
void paintSectionRule (juce::Graphics& g, const juce::Rectangle<float>& area, const juce::String& text, float alpha);

/** The pill-shaped button face with optional LED and a label fitted into it. */
void paintPill (juce::Graphics& g, const juce::Rectangle<float>& area, const juce::String& text, bool highlighted,
                bool down, bool showLed, bool ledOn, float fontSize, juce::Colour ledColour);

/** A segmented selector; isSelected is asked once per segment, in index order. */
void paintSegments (juce::Graphics& g, const juce::Rectangle<float>& area, const juce::StringArray& items,
                    const std::function<bool (int)>& isSelected, int hoverIndex, float fontSize);

/** The value with one decimal (C locale), negative values with U+2212. */
juce::String decimalText (float value);

/** text with every "-" replaced by U+2212. */
juce::String withTypographicMinus (juce::String text);

/** Sets font and colour and draws text in area, without ellipsis. */
void drawTextIn (juce::Graphics& g, const juce::String& text, const juce::Rectangle<float>& area,
                 const juce::Font& font, juce::Colour colour, juce::Justification justification);

/** The bold label font of nominal size fontSize (height fontSize * 1.18), made 0.59 px smaller at a
    time until text plus reserved pixels fit in available or its height is at most 8 px. */
juce::Font fitLabelFont (const juce::String& text, float fontSize, float available, float reserved);

} // namespace mz48ui
