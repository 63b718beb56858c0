/*
 * Draws the kit's panels, wells, LEDs, section rules, pills and segments by layering fills from
 * back to front. Pills and segments share one recipe: faceRect places the face, then shadow,
 * gradient, edge and highlight go on it, and the label comes last in a font shrunk to fit. Apart
 * from the grain image, which is built on first use and then reused, the functions keep no state
 * between calls. They leave the last colour, fill and font set in the Graphics, so each step sets
 * its own before drawing.
 */
#include "ui/PaintHelpers.h"

#include "core/TypographicMinus.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <locale>
#include <sstream>

namespace mz48ui
{

namespace
{
const juce::Colour panelFill{0xff1c1c1d};
const juce::Colour panelOutline{0xff333335};
const juce::Colour wellTop{0xff050607};
const juce::Colour dropShadow{0xff0a0a0b};
const juce::Colour pillLabel{0xffdfe4ea};
const juce::Colour unlitLed{0xff3a2a28};
const juce::Colour segmentLed{0xffff3b2f};

// Turns a nominal font size into a font height: size 10 becomes 11.8 px.
constexpr float labelScale = 1.18f;
constexpr float smallestLabelHeight = 8.0f;

juce::Image makeGrain()
{
    juce::Image image (juce::Image::ARGB, 128, 128, true, juce::NativeImageType());
    // The fixed seed gives the same grain in each run.
    juce::Random random (0x4E4F4C51);

    for (int y = 0; y < 128; ++y)
    {
        for (int x = 0; x < 128; ++x)
        {
            const auto r = random.nextFloat();
            // Half the pixels darken, with alpha up to 0.06, and half lighten, with alpha up to
            // 0.025: r = 0.25 gives black at 0.03, r = 0.9 white at 0.02.
            const auto pixel =
                r < 0.5f ? Palette::black.withAlpha (r * 0.12f) : Palette::white.withAlpha ((r - 0.5f) * 0.05f);
            image.setPixelAt (x, y, pixel);
        }
    }

    return image;
}

juce::Rectangle<float> reducedBy (const juce::Rectangle<float>& r, float d)
{
    // The origin moves by d even when the size is clamped: 10 x 4 reduced by 3 becomes 4 x 0, not
    // a negative height.
    return {r.getX() + d, r.getY() + d, juce::jmax (0.0f, r.getWidth() - 2.0f * d),
            juce::jmax (0.0f, r.getHeight() - 2.0f * d)};
}

/** The face of a pill or segment: area less 0.5, 1.5 more off the bottom, 1 px down when pressed. */
juce::Rectangle<float> faceRect (const juce::Rectangle<float>& area, bool down)
{
    // For an area 22 px high the face is 19.5 px, leaving 2 px beneath it for the shadow and the
    // pressed shift.
    auto r = reducedBy (area, 0.5f);
    r.setHeight (juce::jmax (0.0f, r.getHeight() - 1.5f));
    return down ? r.translated (0.0f, 1.0f) : r;
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
}

void paintFaceShadow (juce::Graphics& g, const juce::Rectangle<float>& r, bool down)
{
    g.setColour (dropShadow);
    // A pressed face is already 1 px lower, so its 0.5 px offset puts the shadow where the raised
    // face's 1.5 px does: the face moves and the shadow stays.
    g.fillRoundedRectangle (r.translated (0.0f, down ? 0.5f : 1.5f), 3.0f);
}

void paintFaceGradient (juce::Graphics& g, const juce::Rectangle<float>& r, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 3.0f);
}

void paintTopHighlight (juce::Graphics& g, const juce::Rectangle<float>& r)
{
    g.setColour (Palette::white.withAlpha (static_cast<juce::uint8> (26)));
    g.drawLine (r.getX() + 3.0f, r.getY() + 1.5f, r.getRight() - 3.0f, r.getY() + 1.5f, 1.0f);
}

juce::Font labelFont (float height)
{
    return font (height, 2, 0.04f);
}
} // namespace

const juce::String& minusSign()
{
    return nolq::typographicMinus();
}

const juce::Image& grainTexture()
{
    // Built on the first call; later calls return the same image, so painting doesn't pay for the
    // 16384 pixels again.
    static const juce::Image grain = makeGrain();
    return grain;
}

void paintPanel (juce::Graphics& g, const juce::Rectangle<float>& area, float cornerRadius)
{
    g.setColour (panelFill);
    g.fillRoundedRectangle (area, cornerRadius);
    // The identity transform anchors the tiles to the origin of the Graphics, not to area, so
    // panels drawn in the same coordinates share one continuous grain.
    g.setFillType (juce::FillType (grainTexture(), juce::AffineTransform()));
    g.fillRoundedRectangle (area, cornerRadius);
    g.setColour (panelOutline);
    // Inset by half the line width, so the 1 px stroke stays inside area.
    g.drawRoundedRectangle (reducedBy (area, 0.5f), cornerRadius, 1.0f);
}

void paintWell (juce::Graphics& g, const juce::Rectangle<float>& area, float cornerRadius)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight(), bottom = area.getBottom();
    g.setGradientFill (juce::ColourGradient (wellTop, x, y, Palette::wellBottom, x, bottom, false));
    g.fillRoundedRectangle (area, cornerRadius);

    // Restores the caller's clip region on return. The clip to the rounded outline holds for the
    // rings and the lip line below.
    const juce::Graphics::ScopedSaveState saved (g);
    juce::Path outline;
    outline.addRoundedRectangle (area, cornerRadius);
    g.reduceClipRegion (outline);

    for (int i = 0; i < 4; ++i)
    {
        const auto fi = static_cast<float> (i);
        // Each ring starts 2 px lower than the one before but only 1 px further in, and its bottom
        // edge lies 1 px below the well, where the clip hides it. The shading therefore gathers at
        // the top, with alphas 0.22, 0.17, 0.12 and 0.07.
        const juce::Rectangle<float> ring (x + fi + 0.5f, y + 2.0f * fi + 2.0f, juce::jmax (0.0f, w - 2.0f * fi - 1.0f),
                                           juce::jmax (0.0f, h - 2.0f * fi - 1.0f));
        g.setColour (Palette::black.withAlpha (0.22f - 0.05f * fi));
        g.drawRoundedRectangle (ring, cornerRadius, 1.5f);
    }

    g.setColour (Palette::white.withAlpha (static_cast<juce::uint8> (18)));
    g.drawLine (x + cornerRadius, bottom - 0.5f, x + w - cornerRadius, bottom - 0.5f, 1.0f);
}

void paintLed (juce::Graphics& g, juce::Point<float> centre, bool on, juce::Colour colour, float diameter)
{
    if (!on)
    {
        g.setColour (unlitLed);
        fillCircle (g, centre, diameter);
        return;
    }

    // Largest first, so each smaller disc covers the middle of the one before. A 5 px LED gets
    // halos of 13 and 9 px and a 1.5 px spot, 0.75 px up and left of centre.
    g.setColour (colour.withAlpha (0.1f));
    fillCircle (g, centre, diameter + 8.0f);
    g.setColour (colour.withAlpha (0.22f));
    fillCircle (g, centre, diameter + 4.0f);
    g.setColour (colour);
    fillCircle (g, centre, diameter);
    g.setColour (Palette::white.withAlpha (0.7f));
    fillCircle (g, {centre.x - 0.15f * diameter, centre.y - 0.15f * diameter}, 0.3f * diameter);
}

void paintSectionRule (juce::Graphics& g, const juce::Rectangle<float>& area, const juce::String& text, float alpha)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth();
    const auto cx = x + w / 2.0f;
    const auto f = font (10.35f, 0, 0.06f);
    // The extra 16 px leave 8 px between the text and the rule on each side.
    const auto tw = textWidth (f, text) + 16.0f;
    const auto ry = y + 5.0f;

    g.setColour (Palette::rule.withMultipliedAlpha (alpha));
    g.drawLine (x + 0.5f, ry, cx - tw / 2.0f, ry, 1.0f);
    g.drawLine (cx + tw / 2.0f, ry, x + w - 0.5f, ry, 1.0f);
    g.drawLine (x + 0.5f, ry, x + 0.5f, ry + 6.0f, 1.0f);
    g.drawLine (x + w - 0.5f, ry, x + w - 0.5f, ry + 6.0f, 1.0f);

    drawTextIn (g, text, {cx - tw / 2.0f, y, tw, 10.0f}, f, Palette::inkDim.withMultipliedAlpha (alpha),
                juce::Justification::centred);
}

juce::Font fitLabelFont (const juce::String& text, float fontSize, float available, float reserved)
{
    auto f = labelFont (fontSize * labelScale);

    // From size 10 the heights run 11.8, 11.21, 10.62 and so on. The height is tested before each
    // step, so the last one can end just under 8 px, here at 7.67. Text that is still too wide is
    // returned at that size, so a caller can't rely on a fit.
    while (textWidth (f, text) + reserved > available && f.getHeight() > smallestLabelHeight)
    {
        const auto smaller = (f.getHeight() / labelScale - 0.5f) * labelScale;
        // Written as a negation so that NaN also ends the loop, as does infinity, where
        // subtracting the step changes nothing.
        if (!(smaller < f.getHeight()))
            break; // heights so large that the step is lost in rounding
        f = labelFont (smaller);
    }

    return f;
}

void paintPill (juce::Graphics& g, const juce::Rectangle<float>& area, const juce::String& text, bool highlighted,
                bool down, bool showLed, bool ledOn, float fontSize, juce::Colour ledColour)
{
    const auto r = faceRect (area, down);
    paintFaceShadow (g, r, down);
    paintFaceGradient (g, r, highlighted ? Palette::faceTop.brighter (0.07f) : Palette::faceTop, Palette::faceBottom);

    g.setColour (Palette::edge.withAlpha (0.8f));
    g.drawRoundedRectangle (reducedBy (r, 0.5f), 3.0f, 1.0f);
    paintTopHighlight (g, r);

    const auto labelColour = highlighted ? Palette::ink : pillLabel;
    juce::Rectangle<float> t (r.getX() + 10.0f, r.getY(), juce::jmax (0.0f, r.getWidth() - 20.0f), r.getHeight());

    if (showLed)
    {
        paintLed (g, {t.getX() + 3.0f, r.getY() + r.getHeight() / 2.0f}, ledOn, ledColour, 5.5f);
        // Taken off before the label is fitted, so the font is chosen for the width that remains
        // and nothing more needs reserving. The label is centred in that rest, 5 px right of where
        // it sits without an LED.
        t.removeFromLeft (juce::jmin (t.getWidth(), 10.0f));
    }

    drawTextIn (g, text, t, fitLabelFont (text, fontSize, t.getWidth(), 0.0f), labelColour,
                juce::Justification::centred);
}

void paintSegments (juce::Graphics& g, const juce::Rectangle<float>& area, const juce::StringArray& items,
                    const std::function<bool (int)>& isSelected, int hoverIndex, float fontSize)
{
    const auto n = items.size();
    // Without segments the width below would divide by zero.
    if (n == 0)
        return;

    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto gap = h > 22.0f ? 5.0f : 3.0f;
    // Three segments in 200 x 24 px have gaps of 5 px and are (200 - 10) / 3, about 63.3 px, wide.
    const auto sw = (w - static_cast<float> (n - 1) * gap) / static_cast<float> (n);
    const auto compact = h <= 16.0f;

    for (int i = 0; i < n; ++i)
    {
        // An empty std::function would throw here, so isSelected has to be set whenever there are
        // items.
        const auto sel = isSelected (i);
        const auto hov = i == hoverIndex;
        // A selected segment uses the pressed position, so it sits 1 px lower than its neighbours.
        const auto r = faceRect ({x + static_cast<float> (i) * (sw + gap), y, sw, h}, sel);

        paintFaceShadow (g, r, sel);
        if (sel)
            paintFaceGradient (g, r, Palette::faceBottom.darker (0.3f), Palette::faceBottom.darker (0.05f));
        else
            paintFaceGradient (g, r, hov ? Palette::faceTop.brighter (0.07f) : Palette::faceTop, Palette::faceBottom);

        g.setColour (Palette::edge.withAlpha (sel ? 0.5f : 0.8f));
        g.drawRoundedRectangle (reducedBy (r, 0.5f), 3.0f, 1.0f);

        if (sel)
        {
            g.setColour (Palette::black.withAlpha (0.35f));
            g.fillRect (juce::Rectangle<float> (r.getX() + 3.0f, r.getY() + 0.5f,
                                                juce::jmax (0.0f, r.getWidth() - 6.0f), 1.5f));
        }
        else
        {
            paintTopHighlight (g, r);
        }

        const auto led = compact ? 0.0f : 10.0f;
        const auto f = fitLabelFont (items[i], fontSize, r.getWidth() - 10.0f, led);
        const auto labelWidth = textWidth (f, items[i]);
        // LED space and label are centred as one group: in a 60 px face with a 30 px label and 10
        // px for the LED, the group starts at 10 and the text at 20. Compact segments reserve no
        // LED space, so the label alone is centred.
        const auto x0 = r.getX() + r.getWidth() / 2.0f - (labelWidth + led) / 2.0f;

        if (!compact)
            paintLed (g, {x0 + 2.5f, r.getY() + r.getHeight() / 2.0f}, sel, segmentLed, 4.5f);

        drawTextIn (g, items[i], {x0 + led, r.getY(), labelWidth + 2.0f, r.getHeight()}, f,
                    sel || hov ? Palette::ink : Palette::inkDim, juce::Justification::centredLeft);
    }
}

juce::String decimalText (float value)
{
    std::ostringstream out;
    // Keeps the decimal separator a point whatever the global locale is: -3.27 becomes 3.3 with
    // the typographic minus in front.
    out.imbue (std::locale::classic());
    out.setf (std::ios::fixed);
    out.precision (1);
    out << static_cast<double> (value);
    return withTypographicMinus (juce::String (out.str()));
}

juce::String withTypographicMinus (juce::String text)
{
    // Replaces every hyphen, also those inside words, so it suits numeric text. Running it twice
    // changes nothing more, as the replacement contains no hyphen.
    return text.replace ("-", minusSign());
}

void drawTextIn (juce::Graphics& g, const juce::String& text, const juce::Rectangle<float>& area, const juce::Font& f,
                 juce::Colour colour, juce::Justification justification)
{
    g.setFont (f);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

} // namespace mz48ui
