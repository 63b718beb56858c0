/*
 * Turns linear peaks into a vertical bar of cells and, for the draggable flavour, turns mouse
 * input into parameter edits. A level tick converts the peak to dB, moves the falling bar and both
 * holds, then ends in refresh, which compares a fresh snapshot with the last one and invalidates
 * the areas that differ. Painting reads the member state again rather than the snapshot, so its
 * conditions and geometry have to agree with those of the snapshot and the repaint areas. Edits go
 * out through the attachment, while the value they start from is the one the owner reports back.
 */
#include "ui/Meter.h"

#include "core/ParameterDefinition.h"
#include "engine/Decibels.h"
#include "ui/Fonts.h"
#include "ui/PaintHelpers.h"
#include "ui/Palette.h"

#include <cmath>

namespace mz48ui
{

namespace
{
// Other numbers depend on this count: the 32-bit cell mask in Face, the 46.5 px of gaps (31 gaps
// of 1.5 px) and the half-cell threshold of 1/64.
constexpr int cellCount = 32;
constexpr float barTop = 34.0f;
constexpr float cellGap = 1.5f;

juce::String scaleLabel (float v)
{
    return withTypographicMinus (juce::String (static_cast<int> (v)));
}
} // namespace

float meterLevelDb (float linearPeak)
{
    // A non-finite peak would hold the bar full until the editor is reopened; treat it as silence.
    if (!std::isfinite (linearPeak) || linearPeak <= mz48::floorGain)
        return mz48::floorDb;
    // A peak of 0.5 gives about -6.0 dB. The test above also keeps zero and NaN away from the
    // logarithm.
    return juce::jmax (20.0f * std::log10 (linearPeak), -100.0f);
}

float levelToFill (float dB)
{
    // -6 dB gives 0.4 + 0.6 * 0.5 = 0.7 and -24 dB gives 0.4 * 0.5 = 0.2; the slopes meet at -12
    // dB with 0.4. The clamps pin levels above 0 dB to 1 and below -36 dB to 0.
    if (dB >= -12.0f)
        return 0.4f + 0.6f * juce::jlimit (0.0f, 1.0f, (dB + 12.0f) / 12.0f);
    return 0.4f * juce::jlimit (0.0f, 1.0f, (dB + 36.0f) / 24.0f);
}

float fillToLevel (float fill)
{
    if (fill >= 0.4f)
        return (fill - 0.4f) / 0.6f * 12.0f - 12.0f;
    return fill / 0.4f * 24.0f - 36.0f;
}

float fallTowards (float display, float level)
{
    // Taking the higher of the two stops the fall at the level: from -6 dB, a level of -20 gives
    // -7.2, while a level of -6.5 gives -6.5.
    return level > display ? level : juce::jmax (display - 1.2f, level);
}

void advanceHold (float level, float& hold, int& ticksLeft, int holdTicks)
{
    // Equality counts too, so a steady level re-arms the countdown on each tick and the hold
    // doesn't expire.
    if (level >= hold)
    {
        hold = level;
        ticksLeft = holdTicks;
        return;
    }

    // With 45 ticks, the 45th tick below the hold brings the counter to 0; that tick's level
    // becomes the new hold for a full period.
    if (--ticksLeft <= 0)
    {
        hold = level;
        ticksLeft = holdTicks;
    }
}

bool meterCellLit (int cell, float display, float peakHold)
{
    const auto lo = static_cast<float> (cell) / static_cast<float> (cellCount);
    const auto hi = static_cast<float> (cell + 1) / static_cast<float> (cellCount);
    // At or below -36 dB the bar lights nothing, and a peak fill of -1 lies outside every cell's
    // range.
    const auto fillD = display > -36.0f ? levelToFill (display) : 0.0f;
    const auto fillP = peakHold > -36.0f ? levelToFill (peakHold) : -1.0f;
    const auto isPeakCell = lo <= fillP && fillP < hi && cell >= 1;
    // hi - 1/64 is the middle of the cell, so the bar lights a cell once it reaches halfway. At -6
    // dB the fill is 0.7, or 22.4 cells: the bar lights cells 0 to 21, and a peak held there
    // lights cell 22.
    return fillD >= hi - 1.0f / 64.0f || isPeakCell;
}

float dragTrimValue (float start, int dy, bool fine)
{
    const auto step = fine ? 0.02f : 0.1f;
    // 37 px down from 0 dB gives -3.7. Fine mode also lands on tenths: 7 px is -0.14, rounded to
    // -0.1.
    const auto v = std::round ((start - static_cast<float> (dy) * step) * 10.0f) / 10.0f;
    return juce::jlimit (params::inTrim.minimum, params::inTrim.maximum, v);
}

float wheelTrimValue (float current, float deltaY)
{
    if (deltaY == 0.0f)
        return current;
    // Only the sign of deltaY counts, so one event is one 0.5 dB step however large its delta.
    return juce::jlimit (params::inTrim.minimum, params::inTrim.maximum, current + (deltaY > 0.0f ? 0.5f : -0.5f));
}

//==============================================================================
Meter::Meter (bool isDraggable) : draggable (isDraggable) {}

Meter::~Meter()
{
    // Dropping the attachment first ends its parameter callbacks while the meter's other members
    // still exist.
    attachment.reset();
}

void Meter::setLevel (float linearPeak)
{
    const auto level = meterLevelDb (linearPeak);
    display = fallTowards (display, level);
    // Both holds get the measured level, not the falling bar, so their countdowns start as soon as
    // the signal drops. The refresh comes last because its snapshot reads all three results.
    advanceHold (level, peakHold, peakHoldTicks, 45);
    advanceHold (level, longHold, longHoldTicks, 120);
    refresh();
}

Meter::Face Meter::face() const
{
    Face f;
    f.mark = mark;
    for (int i = 0; i < cellCount; ++i)
        if (meterCellLit (i, display, peakHold))
            f.litCells |= juce::uint32 (1) << i;
    // An OUT meter keeps the defaults for these fields, so hover and long-hold changes cause it no
    // repaint.
    if (draggable)
    {
        f.warning = longHold > -1.0f ? 2 : (longHold > mark ? 1 : 0);
        f.hover = isMouseOverOrDragging();
        f.readoutLit = f.hover || value < -0.05f;
    }
    f.readout = readout;
    return f;
}

juce::Rectangle<int> Meter::cellsArea (int first, int last) const
{
    // The geometry must stay equal to that in paint, or changed cells would be invalidated in the
    // wrong place. At a height of 200 px, barHeight is 126 and a cell about 2.48 px high.
    const auto x0 = draggable ? static_cast<float> (getWidth()) - 30.0f : 18.0f;
    const auto barHeight = static_cast<float> (getHeight()) - 74.0f;
    const auto bottom = barTop + barHeight;
    const auto cellHeight = (barHeight - 46.5f) / static_cast<float> (cellCount);
    const auto topOf = [&] (int i)
    { return bottom - static_cast<float> (i + 1) * cellHeight - static_cast<float> (i) * cellGap; };
    // A lit cell's glow reaches 1.5 pixels past it on every side.
    const auto top = topOf (last) - 1.5f;
    // y grows downwards, so the last cell gives the top edge and the first the bottom one. Below a
    // meter height of 120.5 px cellHeight is negative, hence the clamp.
    const auto lowest = topOf (first) + juce::jmax (cellHeight, 0.0f) + 1.5f;
    return juce::Rectangle<float> (x0 - 1.5f, top, 15.0f, lowest - top).getSmallestIntegerContainer();
}

void Meter::refresh()
{
    const auto now = face();
    // The mark decides cell colours, tick position and scale labels, so the strips below wouldn't
    // cover its change.
    if (!shownValid || now.mark != shown.mark)
    {
        repaint();
    }
    else
    {
        const auto barBottom = juce::roundToInt (barTop) + getHeight() - 74;
        if (now.warning != shown.warning)
            repaint (0, 0, getWidth(), juce::roundToInt (barTop) - 6);
        if (now.readout != shown.readout || now.readoutLit != shown.readoutLit || now.hover != shown.hover)
            repaint (0, barBottom + 12, getWidth(), getHeight() - barBottom - 12);

        // One repaint per run of cells that changed.
        const auto changed = now.litCells ^ shown.litCells;
        for (int i = 0; i < cellCount; ++i)
        {
            if ((changed >> i & 1u) == 0)
                continue;
            // Going from 22 lit cells to 19 flips bits 19 to 21, which become one rectangle.
            // Testing last + 1 against cellCount first avoids a shift by 32, which is undefined.
            int last = i;
            while (last + 1 < cellCount && (changed >> (last + 1) & 1u) != 0)
                ++last;
            repaint (cellsArea (i, last));
            i = last;
        }
    }
    shown = now;
    shownValid = true;
}

void Meter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto x0 = draggable ? w - 30.0f : 18.0f;
    const auto barHeight = h - 74.0f;
    const auto bottom = barTop + barHeight;
    const auto levelY = [&] (float dB) { return bottom - levelToFill (dB) * barHeight; };
    const auto hover = isMouseOverOrDragging();

    drawTextIn (g, draggable ? "IN" : "OUT", {x0 - 44.0f, 0.0f, 100.0f, 16.0f}, font (14.16f, 2, 0.04f), Palette::ink,
                juce::Justification::centred);

    if (draggable)
    {
        // Same thresholds as Face::warning; if they differed, a change of text here might not be
        // repainted.
        const auto tooHot = longHold > -1.0f;
        const auto hot = longHold > mark;
        paintLed (g, {x0 + 22.0f, 8.0f}, tooHot, Palette::alert, 5.0f);
        if (tooHot || hot)
            drawTextIn (g, tooHot ? "TOO HOT" : "HOT", {x0 - 44.0f, 16.0f, 100.0f, 12.0f}, font (9.775f, 0, 0.06f),
                        tooHot ? Palette::alert : Palette::amber, juce::Justification::centred);
    }

    static constexpr float inLabels[]{0.0f, -3.0f, -6.0f, -12.0f, -24.0f};
    static constexpr float outLabels[]{0.0f, -6.0f, -12.0f, -24.0f};
    const auto drawScaleLabel = [&] (float v)
    {
        const auto y = levelY (v) - 6.0f;
        const auto highlighted = draggable && v == mark;
        const auto f = highlighted ? font (10.925f, 0, 0.06f) : font (9.775f, 0, 0.06f);
        const auto colour = highlighted ? Palette::ink : Palette::inkDim;
        if (draggable)
            drawTextIn (g, scaleLabel (v), {x0 - 40.0f, y, 28.0f, 12.0f}, f, colour, juce::Justification::centredRight);
        else
            drawTextIn (g, scaleLabel (v), {x0 + 22.0f, y, 30.0f, 12.0f}, f, colour, juce::Justification::centredLeft);
    };
    if (draggable)
    {
        for (const auto v : inLabels)
            drawScaleLabel (v);
    }
    else
    {
        // The mark's own value is printed in this column, so labels less than 2 dB from it are
        // left out: a mark of -7 drops the -6 label.
        for (const auto v : outLabels)
            if (std::abs (v - mark) >= 2.0f)
                drawScaleLabel (v);

        drawTextIn (g, withTypographicMinus (juce::String (mark, 1)), {x0 + 22.0f, levelY (mark) - 6.0f, 34.0f, 12.0f},
                    font (10.925f, 0, 0.06f), Palette::ink, juce::Justification::centredLeft);
    }

    paintWell (g, {x0 - 5.0f, 28.0f, 22.0f, juce::jmax (barHeight + 12.0f, 0.0f)}, 4.0f);

    const auto cellHeight = (barHeight - 46.5f) / static_cast<float> (cellCount);
    for (int i = 0; i < cellCount; ++i)
    {
        const auto fi = static_cast<float> (i);
        const auto top = bottom - (fi + 1.0f) * cellHeight - fi * cellGap;
        // The level at the cell's middle picks one colour for the whole cell. On an IN meter with
        // the mark at -3, cells 27 to 29 are amber and 30 and 31 hot.
        const auto level = fillToLevel ((fi + 0.5f) / static_cast<float> (cellCount));
        const auto colour = draggable
                                ? (level > -1.0f ? Palette::hot : (level > mark ? Palette::amber : Palette::meterOk))
                                : (level > mark - 0.3f ? Palette::hot : Palette::meterOk);

        if (meterCellLit (i, display, peakHold))
        {
            g.setColour (colour.withAlpha (static_cast<juce::uint8> (46)));
            g.fillRoundedRectangle (x0 - 1.5f, top - 1.5f, 15.0f, juce::jmax (cellHeight + 3.0f, 0.0f), 2.0f);
            g.setColour (colour);
        }
        else
        {
            g.setColour (colour.withAlpha (static_cast<juce::uint8> (26)));
        }
        g.fillRoundedRectangle (x0, top, 12.0f, cellHeight, 1.0f);
    }

    const auto markY = levelY (mark);
    g.setColour (Palette::ink.withAlpha (static_cast<juce::uint8> (230)));
    g.fillRect (juce::Rectangle<float> (x0 - 10.0f, markY - 0.75f, 4.0f, 1.5f));
    g.fillRect (juce::Rectangle<float> (x0 + 18.0f, markY - 0.75f, 4.0f, 1.5f));

    // Must match readoutLit in face, which decides whether a change here gets repainted.
    const auto readoutLit = draggable && (hover || value < -0.05f);
    drawTextIn (g, withTypographicMinus (readout), {x0 - 38.0f, bottom + 14.0f, 88.0f, 18.0f},
                valueFont (14.0f, false, 0.0f), readoutLit ? Palette::ink : Palette::inkSoft,
                juce::Justification::centred);

    if (draggable)
        drawTextIn (g, "DRAG", {x0 - 38.0f, bottom + 30.0f, 88.0f, 10.0f}, font (8.625f, 0, 0.06f),
                    Palette::inkDim.withAlpha (static_cast<juce::uint8> (hover ? 255 : 153)),
                    juce::Justification::centred);
}

void Meter::mouseDown (const juce::MouseEvent&)
{
    if (!editable())
        return;
    // Each drag step is computed from this start and the total distance, so rounding to tenths
    // doesn't build up from event to event.
    dragStartValue = value;
    attachment->beginGesture();
}

void Meter::mouseDrag (const juce::MouseEvent& e)
{
    if (!editable())
        return;
    const auto dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    attachment->setValueAsPartOfGesture (dragTrimValue (dragStartValue, dy, e.mods.isShiftDown()));
}

void Meter::mouseUp (const juce::MouseEvent&)
{
    if (editable())
        attachment->endGesture();
}

void Meter::mouseDoubleClick (const juce::MouseEvent&)
{
    if (editable())
        attachment->setValueAsCompleteGesture (params::inTrim.defaultValue);
}

void Meter::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (!editable() || wheel.deltaY == 0.0f)
        return;
    attachment->setValueAsCompleteGesture (wheelTrimValue (value, wheel.deltaY));
}

} // namespace mz48ui
