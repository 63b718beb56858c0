#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mz48ui
{

/** The named colours of the whole UI. Several share a value and are still separate roles. */
struct Palette
{
    static const juce::Colour ink;         ///< primary text; highlighted pill and segment labels
    static const juce::Colour faceBottom;  ///< bottom of the pill and segment face gradient
    static const juce::Colour inkDim;      ///< section headings, idle segment labels
    static const juce::Colour wellBottom;  ///< bottom of the well gradient; tooltip and bubble fill
    static const juce::Colour idle;        ///< idle LED and pill colour; corner-resizer dots
    static const juce::Colour ok;          ///< good state
    static const juce::Colour faceTop;     ///< top of the pill and segment face gradient
    static const juce::Colour alert;       ///< red accent: listening, focused outlines, caret
    static const juce::Colour edge;        ///< outline of pills and segments
    static const juce::Colour meterOk;     ///< meter cells
    static const juce::Colour white;       ///< highlights, grain, LED specular spot
    static const juce::Colour black;       ///< shadows, grain
    static const juce::Colour rule;        ///< section-rule lines
    static const juce::Colour amber;       ///< warnings
    static const juce::Colour panelDark;   ///< the ready panel
    static const juce::Colour hot;         ///< hot colour of meter and activity strip
    static const juce::Colour inkSoft;     ///< value boxes, strip and meter labels
    static const juce::Colour transparent; ///< transparent black
};

} // namespace mz48ui
