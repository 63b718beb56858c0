/*
 * Draws the editor's controls and supplies their colours and fonts. The constructor fills in the
 * colour ids that JUCE's stock drawing looks up, while JUCE calls the overrides when a component
 * paints, sizes itself or makes a part. Nothing is cached here, so a dial or tooltip is built
 * again from its arguments and the component's state. Knobs pass their sizes through two component
 * properties, dia for the dial and valueSize for the value box, which have to be set before they
 * are read.
 */
#include "ui/Look.h"

#include "ui/Fonts.h"
#include "ui/PaintHelpers.h"
#include "ui/Palette.h"

#include <cmath>

namespace mz48ui
{

namespace
{
const juce::Colour cardOutline{0xff333335};
const juce::Colour tooltipText{0xffe4e0d6};
const juce::Colour editingBackground{0xff171718};

// Lays out tooltip text for both getTooltipBounds and drawTooltip. If the two used different fonts
// or widths, lines would break differently and the text would no longer fit its card.
juce::TextLayout tooltipLayout (const juce::String& text)
{
    juce::AttributedString s;
    s.append (text, font (13.0f, 0, 0.0f), tooltipText);
    juce::TextLayout layout;
    // Lines wrap at 280 px; the huge height is in effect no limit, so long text grows downwards
    // instead of being cut.
    layout.createLayout (s, 280.0f, 10000000.0f);
    return layout;
}

// Angles run clockwise from the top, as in JUCE's rotary sliders, and y grows downwards, hence
// sine for x and minus cosine for y. Angle 0 gives (cx, cy - radius) and a quarter turn gives (cx
// + radius, cy).
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return {cx + radius * std::sin (angle), cy - radius * std::cos (angle)};
}
} // namespace

Look::Look()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff0f0f10));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1c1c1d));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffe4e0d6));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff3a2a28));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffe4e0d6));
    setColour (juce::Label::textColourId, juce::Colour (0xffe4e0d6));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff171718));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xffe4e0d6));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff3a2a28));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffe4e0d6));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff3e3e40));
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::alert);
    setColour (juce::CaretComponent::caretColourId, Palette::alert);
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff1c1c1d));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xffe4e0d6));
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xff3e3e40));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2c2c2e));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe4e0d6));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff1c1c1d));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffe4e0d6));
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff1c1c1d));
    setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff3e3e40));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffe4e0d6));
    setColour (juce::Slider::textBoxBackgroundColourId, Palette::transparent);
    setColour (juce::Slider::textBoxOutlineColourId, Palette::transparent);
    setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xff3a2a28));
}

Look::~Look() = default;

//==============================================================================
void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                 bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Every button face is the pill face, whatever colour the button asks for.
    paintPill (g, button.getLocalBounds().toFloat(), {}, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, false,
               false, 9.5f, juce::Colour (0xffff3b2f));
}

juce::Font Look::getTextButtonFont (juce::TextButton&, int)
{
    return font (14.16f, 2, 0.05f);
}

void Look::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                       const juce::Rectangle<float>& body)
{
    juce::Path card;
    card.addRoundedRectangle (body, 5.0f);
    juce::DropShadow (Palette::black.withAlpha (static_cast<juce::uint8> (128)), 8, {0, 2}).drawForPath (g, card);
    g.setColour (Palette::wellBottom);
    g.fillPath (card);
    g.setColour (cardOutline);
    g.strokePath (card, juce::PathStrokeType (1.0f));
}

juce::Font Look::getAlertWindowTitleFont()
{
    return font (17.0f, 2, 0.0f);
}
juce::Font Look::getAlertWindowMessageFont()
{
    return font (14.0f, 0, 0.0f);
}
juce::Font Look::getAlertWindowFont()
{
    return font (13.0f, 1, 0.0f);
}

//==============================================================================
void Look::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A label whose direct parent is a slider is taken to be its value box; other labels keep the
    // stock drawing.
    auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());
    if (slider == nullptr)
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    if (label.isBeingEdited())
        return; // the text editor draws itself

    // The slider's own test leaves out its child components, so the pointer being over the box has
    // to be asked for separately.
    const auto lit = slider->isMouseOverOrDragging() || label.isMouseOver();
    // The minus sign is swapped in the painted copy; the label keeps its plain text, which is what
    // an edit starts from.
    drawTextIn (g, withTypographicMinus (label.getText()), label.getLocalBounds().toFloat(), label.getFont(),
                lit ? Palette::ink : Palette::inkSoft, juce::Justification::centred);
}

//==============================================================================
void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // With dia set, the dial has that diameter and hangs 3 px below the top: for dia 172 and y 0
    // the centre is at 3 + 86 = 89. Without it, the dial fills the shorter side less 6 px and sits
    // in the middle. The editor's Content::paint adds the same 3 px to place its scale texts, so
    // change both together.
    const auto dia = static_cast<float> (static_cast<double> (slider.getProperties().getWithDefault ("dia", 0)));
    const auto diameter = dia > 0.0f ? dia : static_cast<float> (juce::jmin (width, height)) - 6.0f;
    const auto radius = diameter / 2.0f;
    const auto cx = static_cast<float> (x) + static_cast<float> (width) / 2.0f;
    const auto cy = dia > 0.0f ? static_cast<float> (y) + 3.0f + radius
                               : static_cast<float> (y) + static_cast<float> (height) / 2.0f;
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto enabled = slider.isEnabled();
    const auto hover = slider.isMouseOverOrDragging() && enabled;
    const auto fade = enabled ? 1.0f : 0.4f;

    // Body and pointer sizes follow from the pointer length. For diameter 172 it is (86 - 8) *
    // 1.06 = 82.7, the body radius 66.1 and the pointer 22.3 wide; for 112 the larger factor gives
    // 50.9 * 0.4 = 20.4, so a small knob's pointer stays nearly as broad.
    const auto pointerLength = (radius - 8.0f) * 1.06f;
    const auto bodyRadius = 0.8f * pointerLength;
    const auto pointerWidth = diameter > 130.0f ? 0.27f * pointerLength : 0.4f * pointerLength;
    // Rotation comes first, about the origin, and the move to the centre second; the other way
    // round, the shape would swing about the component's corner.
    const auto toDial = juce::AffineTransform::rotation (angle).translated (cx, cy);

    juce::Path body;
    body.addEllipse (cx - bodyRadius, cy - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);
    juce::Path pointer;
    // Built pointing up around the origin: the tip is one pointer length above the pivot and the
    // tail 0.72 of it below.
    pointer.addRoundedRectangle (-pointerWidth / 2.0f, -pointerLength, pointerWidth, 1.72f * pointerLength, 2.0f);
    pointer.applyTransform (toDial);
    // Body and pointer as one path, so their see-through shadow does not darken twice where they
    // overlap.
    auto silhouette = body;
    silhouette.addPath (pointer);

    // Scale: eleven ticks, the two ends long.
    for (int i = 0; i <= 10; ++i)
    {
        const auto theta = rotaryStartAngle + static_cast<float> (i) * (rotaryEndAngle - rotaryStartAngle) / 10.0f;
        const auto isEnd = i == 0 || i == 10;
        g.setColour (Palette::inkSoft.withAlpha (isEnd ? 0.95f : 0.75f).withMultipliedAlpha (fade));
        g.drawLine (juce::Line<float> (onCircle (cx, cy, radius - 0.5f, theta),
                                       onCircle (cx, cy, radius - (isEnd ? 6.5f : 5.0f), theta)),
                    1.6f);
    }

    g.setColour (Palette::black.withAlpha (static_cast<juce::uint8> (115)));
    g.fillPath (silhouette, juce::AffineTransform::translation (1.5f, 3.0f));
    g.setColour (Palette::black.withAlpha (static_cast<juce::uint8> (46)));
    g.fillPath (silhouette, juce::AffineTransform::translation (2.5f, 5.5f));

    // The gradient is fixed in component coordinates, so the light stays at the upper left while
    // the knob turns; the pointer's own gradient below works the same way.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2b2e), cx - 0.7f * bodyRadius, cy - 0.8f * bodyRadius,
                                             juce::Colour (0xff0c0d0e), cx + 0.6f * bodyRadius, cy + 0.8f * bodyRadius,
                                             false));
    g.fillPath (body);

    juce::Path rim;
    rim.addCentredArc (cx, cy, bodyRadius - 0.6f, bodyRadius - 0.6f, 0.0f, -2.6f, 0.4f, true);
    g.setColour (Palette::white.withAlpha (static_cast<juce::uint8> (26)));
    g.strokePath (rim, juce::PathStrokeType (1.0f));

    const auto outlineSize = juce::jmax (2.0f * bodyRadius - 0.8f, 0.0f);
    g.setColour (Palette::black);
    g.drawEllipse (cx - bodyRadius + 0.4f, cy - bodyRadius + 0.4f, outlineSize, outlineSize, 0.8f);

    g.setColour (Palette::black.withAlpha (static_cast<juce::uint8> (128)));
    g.fillPath (pointer, juce::AffineTransform::translation (1.2f, 2.2f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (hover ? 0xff3a3c40 : 0xff303236), cx - 0.6f * pointerLength,
                                             cy - 0.7f * pointerLength, juce::Colour (hover ? 0xff1a1b1e : 0xff141517),
                                             cx + 0.6f * pointerLength, cy + 0.7f * pointerLength, false));
    g.fillPath (pointer);

    // One edge catches the light as the other darkens while the knob turns.
    const auto light = 0.5f + 0.5f * std::cos (angle + 0.8f);
    // Both edge lines stop 2 px short of the pointer's ends, where its rounded corners begin.
    const auto edgeTop = 2.0f - pointerLength, edgeBottom = 0.72f * pointerLength - 2.0f;
    const auto drawEdge = [&] (float ex, float alpha)
    {
        auto a = juce::Point<float> (ex, edgeTop).transformedBy (toDial);
        auto b = juce::Point<float> (ex, edgeBottom).transformedBy (toDial);
        g.setColour (Palette::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
        g.drawLine (juce::Line<float> (a, b), 1.0f);
    };
    // With the pointer straight up, light is 0.5 + 0.5 * cos 0.8 = 0.85, so the left edge gets
    // alpha 0.135 and the right 0.065; half a turn further the two values swap.
    drawEdge (-pointerWidth / 2.0f, 0.05f + 0.1f * light);
    drawEdge (pointerWidth / 2.0f, 0.05f + 0.1f * (1.0f - light));

    g.setColour (Palette::black.withAlpha (static_cast<juce::uint8> (204)));
    g.strokePath (pointer, juce::PathStrokeType (0.8f));

    juce::Path indicator;
    indicator.addRectangle (-0.17f * pointerWidth, -0.95f * pointerLength, 0.34f * pointerWidth, 0.3f * pointerLength);
    g.setColour (juce::Colour (0xfff2f2ee).withMultipliedAlpha (fade));
    g.fillPath (indicator, toDial);
}

// The slider owns the label returned here. valueSize is read once per box, so a later change shows
// when the slider next makes its box, as after a look-and-feel change.
juce::Label* Look::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    const auto valueSize = static_cast<double> (slider.getProperties().getWithDefault ("valueSize", 14.0));
    label->setFont (valueFont (static_cast<float> (valueSize), true, 0.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, Palette::inkSoft);
    label->setColour (juce::Label::backgroundColourId, Palette::transparent);
    label->setColour (juce::Label::outlineColourId, Palette::transparent);
    label->setColour (juce::Label::textWhenEditingColourId, Palette::ink);
    label->setColour (juce::Label::backgroundWhenEditingColourId, editingBackground);
    label->setColour (juce::Label::outlineWhenEditingColourId, Palette::alert);
    return label;
}

juce::Font Look::getSliderPopupFont (juce::Slider&)
{
    return valueFont (13.0f, true, 0.0f);
}

//==============================================================================
void Look::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (Palette::idle.withAlpha (isMouseOver || isMouseDragging ? 0.8f : 0.35f));
    const auto fw = static_cast<float> (w), fh = static_cast<float> (h);
    g.fillEllipse (fw - 7.0f, fh - 7.0f, 2.0f, 2.0f);
    g.fillEllipse (fw - 12.0f, fh - 7.0f, 2.0f, 2.0f);
    g.fillEllipse (fw - 7.0f, fh - 12.0f, 2.0f, 2.0f);
}

juce::Rectangle<int> tooltipPlacement (int w, int h, juce::Point<int> p, juce::Rectangle<int> area)
{
    // For a 200 x 40 tip in a 760 x 460 area at 0, 0, a pointer at (100, 100) gives (112, 118) and
    // one at (700, 400) gives (488, 352). A pointer exactly in the middle does not flip.
    const auto x = p.x > area.getX() + area.getWidth() / 2 ? p.x - w - 12 : p.x + 12;
    const auto y = p.y > area.getY() + area.getHeight() / 2 ? p.y - h - 8 : p.y + 18;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (area);
}

juce::Rectangle<int> Look::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                             juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText);
    // 10 px of padding on each side and 7 px above and below; drawTooltip starts its text at the
    // same 10 and 7.
    const auto w = static_cast<int> (layout.getWidth()) + 20;
    const auto h = static_cast<int> (layout.getHeight()) + 14;
    return tooltipPlacement (w, h, screenPos, parentArea);
}

void Look::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    g.setColour (Palette::wellBottom);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (cardOutline);
    // The half pixel inset keeps the whole 1 px line inside the component, which would otherwise
    // cut off its outer half.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 5.0f, 1.0f);
    tooltipLayout (text).draw (g, {10.0f, 7.0f, juce::jmax (0.0f, w - 20.0f), juce::jmax (0.0f, h - 14.0f)});
}

} // namespace mz48ui
