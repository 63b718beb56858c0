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

    /** Stores the active flag and the five stage levels (0..1), then repaints what changed. */
    void setStages (const std::array<float, 5>& levels, bool isActive);

    /** Stores the saturate state and its bar level (0..1), then repaints what changed. */
    void setSaturate (bool on, float level);

    /** Repaints what looks different since the last refresh: the cells that went on or off (all
        lit ones when the active flag flipped) and the saturate label. */
    void refresh();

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

private:
    /** What a paint shows, in the parts that are repainted apart. */
    struct Face
    {
        std::array<int, 6> lit{}; ///< lit cells of each segment
        bool active = false;
        bool saturateOn = false;
        bool labelBright = false;
    };
    Face shown;
    bool shownValid = false; ///< false until the first refresh, which repaints everything

    Face face() const;
    /** The area cells first..last (inclusive) of segment i and their glows cover. */
    juce::Rectangle<int> cellsArea (int segment, int first, int last) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActivityStrip)
};

/** The six segment labels, in the strip's order. */
const std::array<juce::String, 6>& activityStripLabels();

/** Cells lit (of 14) for a bar level: none up to 0.005, else at least one, halves to even. */
int litCellCount (float level);

/** Whether a point lies on the saturate segment of a strip of width w and height h. */
bool inSaturateZone (juce::Point<float> p, float w, float h);

} // namespace mz48ui
