#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>

namespace mz48ui
{

/** State of the font warm-up: 0 not started, 1 running, 2 done. Shared by the font set, the
    processor (which waits while it is 1) and the editor (which shows its content at 2). */
extern std::atomic<int> fontWarmUpState;

/** Whether the embedded faces map character c; the platform's fonts draw the others. */
bool panelFacesCover (juce::juce_wchar c);

/** The process-wide font set: the two embedded faces of "NOLQ Panel Cn" in five slots.
    Shared through juce::SharedResourcePointer; the first holder makes it, the last one frees it. */
class Fonts
{
public:
    /** Resets the warm-up state to 0 and loads the embedded faces. */
    Fonts();
    /** Releases the slots in reverse order. */
    ~Fonts();

    juce::Typeface::Ptr regular;      ///< the regular face
    juce::Typeface::Ptr medium;       ///< the regular face again (the same object)
    juce::Typeface::Ptr bold;         ///< the bold face
    juce::Typeface::Ptr valueRegular; ///< the regular face again, for value boxes
    juce::Typeface::Ptr valueBold;    ///< the bold face again, for value boxes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fonts)
};

/** The UI font: height in pixels; weight 0 regular, 1 medium (the regular face), 2 or more bold;
    tracking as a kerning factor, a fraction of the height. */
juce::Font font (float height, int weight, float tracking);

/** The value-box font of the same build, from the value slots. */
juce::Font valueFont (float height, bool bold, float tracking);

/** Headings: font (size * 1.18, bold, 0.05). */
juce::Font headingFont (float size);

/** The live font set; only while another holder keeps it alive (processor or editor). */
Fonts& fonts();

/** Starts the warm-up thread once per life of the font set. */
void startFontWarmUp();

/** True when the warm-up has finished (state 2). */
bool fontsWarm();

/** True while the warm-up runs (state 1). */
bool fontWarmUpRunning();

/** The background preload status for the editor's start-up trace; empty until the first
    warm-up of the process has begun. */
juce::String backgroundPreloadStatus();

/** Counters of the font set's lives, for diagnostics and tests. */
struct FontSetCounts
{
    int created = 0; ///< font sets made in this process
    int alive = 0;   ///< font sets alive now (0 or 1)
    int warmUps = 0; ///< warm-up threads started in this process
};

/** The current counts. */
FontSetCounts fontSetCounts();

//==============================================================================
// JUCE 7 lacks juce::FontOptions and GlyphArrangement::getStringWidth; these two stand in for
// them everywhere in the kit.

/** A font of the given typeface, height and kerning factor that keeps that very typeface. */
juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height, float tracking);

/** The advance width of text in font, in pixels. */
float textWidth (const juce::Font& font, const juce::String& text);

} // namespace mz48ui
