#pragma once

#include "engine/Decibels.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mz48ui
{

/** The vertical peak meter: a falling bar with a short peak hold and a long hold on a two-slope
    dB scale. The draggable (IN) flavour also edits its attached parameter: drag, wheel and
    double-click, each change one gesture. */
class Meter : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** draggable makes the IN flavour (bar on the right, hot LED, "DRAG" hint, mouse editing). */
    explicit Meter (bool draggable);
    ~Meter() override;

    /** One tick of the ballistics for a linear peak (>= 0; non-finite counts as silence), then
        the repaint of what changed. */
    void setLevel (float linearPeak);

    /** Repaints what looks different since the last refresh: the whole meter when the mark
        moved, else only the cells that went on or off, the hot warning and the readout. */
    void refresh();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    float mark = -3.0f;                                    ///< marked level in dB, written by the owner
    float longHold = mz48::floorDb;                        ///< highest level of about the last 120 ticks, dB
    juce::String readout;                                  ///< text under the bar, written by the owner
    std::unique_ptr<juce::ParameterAttachment> attachment; ///< the parameter a draggable meter edits
    float value = 0.0f; ///< the parameter's value in dB as the owner last reported it

    /** True for the IN flavour. */
    bool isDraggable() const noexcept { return draggable; }
    /** The level the bar shows, dB. */
    float getDisplay() const noexcept { return display; }
    /** The held peak, dB. */
    float getPeakHold() const noexcept { return peakHold; }

private:
    bool draggable;
    float display = mz48::floorDb;
    float peakHold = mz48::floorDb;
    int peakHoldTicks = 0;
    int longHoldTicks = 0;
    float dragStartValue = 0.0f;

    /** What a paint shows, in the parts that are repainted apart. */
    struct Face
    {
        float mark = 0.0f;
        juce::uint32 litCells = 0; ///< bit i: cell i lit
        int warning = 0;           ///< IN: 0 none, 1 "HOT", 2 "TOO HOT"
        juce::String readout;
        bool readoutLit = false;
        bool hover = false;
    };
    Face shown;              ///< as of the last refresh
    bool shownValid = false; ///< false until the first refresh, which repaints everything

    bool editable() const noexcept { return draggable && attachment != nullptr; }
    Face face() const;
    /** The area the cells first..last (inclusive) and their glows cover. */
    juce::Rectangle<int> cellsArea (int first, int last) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

/** A linear peak in dB for the meter: floorDb for silence (at or below floorGain, or not finite), else at least -100.
 */
float meterLevelDb (float linearPeak);

/** dB to the fraction of the bar height: -36..-12 dB fill the lower 40 %, -12..0 dB the upper 60 %. */
float levelToFill (float dB);

/** The inverse of levelToFill. */
float fillToLevel (float fill);

/** The bar's fall: instant rise, at most 1.2 dB down per tick. */
float fallTowards (float display, float level);

/** One tick of a hold: a level at or above the hold takes it for holdTicks ticks, after which the
    hold drops straight to the current level. */
void advanceHold (float level, float& hold, int& ticksLeft, int holdTicks);

/** Whether cell i (0 at the bottom, 32 in all) is lit for the display and held peak levels. */
bool meterCellLit (int cell, float display, float peakHold);

/** The trim a drag of dy pixels (down positive) gives from start: 0.1 dB per pixel, 0.02 with
    fine, on tenths of a dB, within -12..0. */
float dragTrimValue (float start, int dy, bool fine);

/** The trim one wheel movement gives: 0.5 dB per notch in its direction, within -12..0. */
float wheelTrimValue (float current, float deltaY);

} // namespace mz48ui
