#include "ui/ActivityStrip.h"

#include "ui/Fonts.h"
#include "ui/PaintHelpers.h"
#include "ui/Palette.h"

#include <cmath>

namespace mz48ui
{

namespace
{
constexpr int cellsPerSegment = 14;
constexpr int saturateIndex = 5;

float segmentWidth (float w)
{
    return (w - 100.0f) / 6.0f;
}

/** Cell geometry of a strip of width w and height h. */
struct CellGrid
{
    float s, cw, d, ch;

    CellGrid (float w, float h)
        : s (segmentWidth (w)), cw ((juce::jmax (s - 14.0f, 0.0f) - 26.0f) / static_cast<float> (cellsPerSegment)),
          d (juce::jmax ((h - 20.0f - 8.0f) / 2.0f - 1.0f, 4.0f)), ch (juce::jmax (h - 20.0f - 2.0f * d, 0.0f))
    {
    }

    float segmentX (int i) const { return static_cast<float> (i) * (s + 20.0f); }
    juce::Rectangle<float> cell (int i, int j) const
    {
        return {segmentX (i) + 7.0f + static_cast<float> (j) * (cw + 2.0f), 20.0f + d, cw, ch};
    }
};
} // namespace

const std::array<juce::String, 6>& activityStripLabels()
{
    static const std::array<juce::String, 6> labels{"TIGHTEN", "WEIGHT", "GLUE", "DE-HARSH", "SHINE", "SATURATE"};
    return labels;
}

int litCellCount (float level)
{
    // Written as a negated comparison so that NaN also gives 0 and never reaches the cast below.
    if (!(level > 0.005f))
        return 0;
    const auto clamped = juce::jmin (level, 1.0f);
    // A level of 0.01 gives 0.14, which rounds to 0 and is raised to 1; 0.25 gives 3.5 and so 4
    // cells, 0.75 gives 10.5 and so 10.
    return juce::jmax (1, static_cast<int> (std::nearbyint (clamped * static_cast<float> (cellsPerSegment))));
}

bool inSaturateZone (juce::Point<float> p, float w, float h)
{
    const auto s = segmentWidth (w);
    const auto left = static_cast<float> (saturateIndex) * (s + 20.0f);
    return p.x >= left && p.x < left + s && p.y >= 0.0f && p.y < h;
}

ActivityStrip::ActivityStrip()
{
    setTooltip ("What each stage is doing right now. The two knobs move all of them together. Saturate is optional: "
                "click it for a little extra density above the low end. Off by default.");
}

ActivityStrip::~ActivityStrip()
{
    // The callback is declared first and would be destroyed last; clearing it here releases its
    // captures while the other members still exist.
    onSaturateClick = nullptr;
}

void ActivityStrip::setStages (const std::array<float, 5>& levels, bool isActive)
{
    active = isActive;
    stageLevels = levels;
    refresh();
}

void ActivityStrip::setSaturate (bool on, float level)
{
    saturateOn = on;
    saturateLevel = level;
    refresh();
}

ActivityStrip::Face ActivityStrip::face() const
{
    Face f;
    for (size_t i = 0; i < stageLevels.size(); ++i)
        f.lit[i] = litCellCount (juce::jlimit (0.0f, 1.0f, stageLevels[i]));
    f.lit[saturateIndex] = saturateOn ? litCellCount (juce::jlimit (0.0f, 1.0f, saturateLevel)) : 0;
    f.active = active;
    f.saturateOn = saturateOn;
    f.labelBright = saturateHover || saturateOn;
    return f;
}

juce::Rectangle<int> ActivityStrip::cellsArea (int segment, int first, int last) const
{
    const CellGrid grid (static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    // A lit cell's glow reaches 1.5 pixels past it on every side.
    return grid.cell (segment, first)
        .getUnion (grid.cell (segment, last))
        .expanded (1.5f)
        .getSmallestIntegerContainer();
}

void ActivityStrip::refresh()
{
    const auto now = face();
    if (!shownValid)
    {
        repaint();
    }
    else
    {
        if (now.saturateOn != shown.saturateOn || now.labelBright != shown.labelBright)
        {
            // The label row of the saturate segment, with the LED's glow that reaches into the gap.
            const CellGrid grid (static_cast<float> (getWidth()), static_cast<float> (getHeight()));
            const auto x = static_cast<int> (std::floor (grid.segmentX (saturateIndex))) - 4;
            repaint (x, 0, getWidth() - x, 16);
        }
        for (int i = 0; i <= saturateIndex; ++i)
        {
            const auto index = static_cast<size_t> (i);
            const auto from = now.active != shown.active ? 0 : juce::jmin (now.lit[index], shown.lit[index]);
            const auto to = juce::jmax (now.lit[index], shown.lit[index]);
            if (from < to)
                repaint (cellsArea (i, from, to - 1));
        }
    }
    shown = now;
    shownValid = true;
}

void ActivityStrip::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const CellGrid grid (w, h);
    const auto s = grid.s, cw = grid.cw, ch = grid.ch;
    const auto labelFont = font (10.0f * 1.18f, 2, 0.04f);
    const auto v = active ? 1.0f : 0.4f;

    for (int i = 0; i <= saturateIndex; ++i)
    {
        const auto x = grid.segmentX (i);

        if (i < saturateIndex)
        {
            drawTextIn (g, activityStripLabels()[static_cast<size_t> (i)], {x, 0.0f, s, 14.0f}, labelFont,
                        Palette::inkSoft, juce::Justification::centredLeft);
        }
        else
        {
            paintLed (g, {x + 4.0f, 7.0f}, saturateOn, Palette::alert, 5.0f);
            drawTextIn (g, saturateOn ? "SATURATE" : "SATURATE  OFF",
                        {x + 12.0f, 0.0f, juce::jmax (s - 12.0f, 0.0f), 14.0f}, labelFont,
                        saturateHover || saturateOn ? Palette::ink : Palette::inkDim, juce::Justification::centredLeft);
        }

        paintWell (g, {x, 20.0f, s, h - 20.0f}, 4.0f);

        const auto level = i < saturateIndex ? juce::jlimit (0.0f, 1.0f, stageLevels[static_cast<size_t> (i)])
                                             : (saturateOn ? juce::jlimit (0.0f, 1.0f, saturateLevel) : 0.0f);
        const auto lit = litCellCount (level);

        for (int j = 0; j < cellsPerSegment; ++j)
        {
            const auto cell = grid.cell (i, j);
            if (j < lit)
            {
                g.setColour (Palette::hot.withAlpha (0.18f * v));
                g.fillRoundedRectangle ({cell.getX() - 1.5f, cell.getY() - 1.5f, juce::jmax (cw + 3.0f, 0.0f),
                                         juce::jmax (ch + 3.0f, 0.0f)},
                                        2.0f);
                g.setColour (Palette::hot.withAlpha (v));
            }
            else
            {
                g.setColour (Palette::hot.withAlpha (0.1f));
            }
            g.fillRoundedRectangle (cell, 1.0f);
        }
    }
}

void ActivityStrip::mouseMove (const juce::MouseEvent& e)
{
    const auto inside = inSaturateZone (e.position, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    if (inside == saturateHover)
        return;
    saturateHover = inside;
    setMouseCursor (inside ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    refresh();
}

void ActivityStrip::mouseExit (const juce::MouseEvent&)
{
    if (!saturateHover)
        return;
    saturateHover = false;
    refresh();
}

void ActivityStrip::mouseUp (const juce::MouseEvent& e)
{
    // Only the release point is tested: dragging off the segment cancels the click. saturateOn is
    // left for the callback to change.
    if (onSaturateClick != nullptr &&
        inSaturateZone (e.position, static_cast<float> (getWidth()), static_cast<float> (getHeight())))
        onSaturateClick();
}

} // namespace mz48ui
