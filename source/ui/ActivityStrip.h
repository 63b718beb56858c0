#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace mz48ui
{

/** The row of six bar graphs showing what each stage does right now; the sixth, SATURATE, is the
    one clickable segment. Draws only what its owner writes into it. */
class ActivityStrip : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** All bars dark, saturate off, inactive; sets the strip's tooltip. */
    ActivityStrip();
    ~ActivityStrip() override;

    /** Stores the active flag and the five stage levels (0..1), then repaints. */
    void setStages (const std::array<float, 5>& levels, bool isActive);

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onSaturateClick; ///< called when a click is released on the saturate segment
    bool saturateOn = false;               ///< saturation on: LED lit, label "SATURATE", bar shown
    bool saturateHover = false;            ///< the mouse is over the saturate segment
    float saturateLevel = 0.0f;            ///< bar level of the saturate segment while on, 0..1
    std::array<float, 5> stageLevels{};    ///< TIGHTEN, WEIGHT, GLUE, DE-HARSH, SHINE, 0..1
    bool active = false;                   ///< full brightness; lit cells at 0.4 alpha when false

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActivityStrip)
};

/** The six segment labels, in the strip's order. */
const std::array<juce::String, 6>& activityStripLabels();

/** Cells lit (of 14) for a bar level: none up to 0.005, else at least one, halves to even. */
int litCellCount (float level);

/** Whether a point lies on the saturate segment of a strip of width w and height h. */
bool inSaturateZone (juce::Point<float> p, float w, float h);

} // namespace mz48ui
