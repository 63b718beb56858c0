/*
 * Builds the plug-in window, paints its fixed face and turns clicks and keys into parameter
 * changes or processor flags. The constructor ties the knobs and the In meter to their parameters,
 * lays every widget out in the 760 x 460 design space, then starts the timer that reveals Content.
 * After that a resize only changes Content's scale. Pill and strip clicks do not redraw their own
 * widget: they write processor state, which a later tick reads back and shows. The destructor
 * undoes this in order, with ticks stopped first and the look released last.
 */
#include "ui/MZ48AudioProcessorEditor.h"

#include "core/MZ48AudioProcessor.h"
#include "core/Parameters.h"
#include "ui/EditorTexts.h"
#include "ui/PaintHelpers.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
constexpr int timerIntervalMs = 33;
constexpr int tooltipDelayMs = 650;
// Both pairs keep the design's shape: 570 x 345 is 0.75 of 760 x 460 and 1520 x 920 is twice it.
// Change a width and its height together, or the limits disagree with the fixed aspect ratio.
constexpr int minimumWidth = 570;
constexpr int minimumHeight = 345;
constexpr int maximumWidth = 1520;
constexpr int maximumHeight = 920;

const char* const finishTooltip = "How much finishing. Everything comes in together: tighter low end, glue, "
                                  "de-harsh and shine. 5 is the sweet spot.";
const char* const balanceTooltip =
    "Left for a heavier, tighter low end. Right for more air and shine. The middle is where it's voiced.";
} // namespace

//==============================================================================
MZ48AudioProcessorEditor::Content::Content (MZ48AudioProcessorEditor& editor) : owner (&editor) {}

void MZ48AudioProcessorEditor::Content::paint (juce::Graphics& g)
{
    using mz48ui::Palette;
    const auto centred = juce::Justification::centred;
    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;

    g.fillAll (juce::Colour (0xff0f0f10));
    mz48ui::paintPanel (g, {4.0f, 4.0f, 752.0f, 452.0f}, 8.0f);

    struct KnobPlace
    {
        float cx, top, r;
    };
    // Captions follow the knob's bounds, but the radius comes from the "dia" property placeKnob
    // stored, because the bounds are wider than the dial. The finish knob, 192 wide at x 172,
    // gives cx 268, top 54 and r 86.
    const auto placeOf = [] (const mz48ui::Knob& knob)
    {
        const auto b = knob.getBounds();
        const auto dia = static_cast<double> (knob.getProperties().getWithDefault ("dia", 0));
        return KnobPlace{static_cast<float> (b.getX() + b.getWidth() / 2), static_cast<float> (b.getY()),
                         static_cast<float> (dia) * 0.5f};
    };
    const auto finish = placeOf (owner->finishKnob);
    const auto balance = placeOf (owner->balanceKnob);

    mz48ui::drawTextIn (g, "FINISH", {finish.cx - 80.0f, finish.top - 26.0f, 160.0f, 20.0f},
                        mz48ui::font (17.7f, 2, 0.04f), Palette::ink, centred);
    mz48ui::drawTextIn (g, "WEIGHT  /  SHINE", {balance.cx - 90.0f, balance.top - 22.0f, 180.0f, 18.0f},
                        mz48ui::font (14.75f, 2, 0.04f), Palette::ink, centred);

    const auto scaleFont = mz48ui::font (10.35f, 0, 0.06f);
    {
        // The ends of the finish arc sit 135 degrees either side of the top.
        const float a = 2.3561945f;
        // The cosine of 135 degrees is negative, so subtracting k moves the labels below the
        // dial's centre. With r 86, s is about 62.2 and k about -62.2, which puts ly near 203;
        // each label's near edge stays 6 px outside the arc's end.
        const float s = std::sin (a) * (finish.r + 2.0f);
        const float k = std::cos (a) * (finish.r + 2.0f);
        const float ly = finish.top + 3.0f + finish.r - k - 2.0f;
        mz48ui::drawTextIn (g, "0", {finish.cx - s - 22.0f, ly, 16.0f, 12.0f}, scaleFont, Palette::inkDim, right);
        mz48ui::drawTextIn (g, "10", {finish.cx + s + 6.0f, ly, 16.0f, 12.0f}, scaleFont, Palette::inkDim, left);
    }
    {
        // No arc end is used here: the labels sit 0.62 of a radius below the dial's centre, 6 px
        // clear of its sides. With top 88 and r 56, ly is about 181.7.
        const float ly = balance.top + 3.0f + balance.r + 0.62f * balance.r;
        mz48ui::drawTextIn (g, "WEIGHT", {balance.cx - balance.r - 56.0f, ly, 50.0f, 12.0f}, scaleFont, Palette::inkDim,
                            right);
        mz48ui::drawTextIn (g, "SHINE", {balance.cx + balance.r + 6.0f, ly, 50.0f, 12.0f}, scaleFont, Palette::inkDim,
                            left);
    }

    // Takes x and width from the pill but not its y: the rule spans 374 to 386, just above pills
    // placed at 390. Moving the pill row down or up means changing this number too.
    const auto ruleOver = [&g] (const juce::Component& pill, const char* text)
    {
        mz48ui::paintSectionRule (
            g, {static_cast<float> (pill.getX()), 374.0f, static_cast<float> (pill.getWidth()), 12.0f}, text, 1.0f);
    };
    ruleOver (owner->levelPill, "LEVEL");
    ruleOver (owner->checksPill, "CHECKS");
    ruleOver (owner->comparePill, "A / B");

    if (logo->drawable != nullptr)
        logo->drawable->drawWithin (g, {22.375f, 380.375f, 47.25f, 47.25f}, juce::RectanglePlacement::centred, 1.0f);

    mz48ui::drawTextIn (g, "SORVALIN", {78.0f, 384.0f, 200.0f, 32.0f}, mz48ui::font (31.0f, 2, 0.02f), Palette::ink,
                        left);
    mz48ui::drawTextIn (g, juce::String ("NOLQ AUDIO      MADE IN THE UK      V") + JucePlugin_VersionString,
                        {79.0f, 418.0f, 230.0f, 14.0f}, mz48ui::font (9.775f, 0, 0.06f), Palette::inkDim, left);
}

//==============================================================================
MZ48AudioProcessorEditor::ClickFocus::ClickFocus (MZ48AudioProcessorEditor& editor) : owner (&editor) {}

void MZ48AudioProcessorEditor::ClickFocus::mouseDown (const juce::MouseEvent& e)
{
    auto& editor = *owner;
    // Until the reveal, and while the editor is off screen, a click must not try to take the
    // focus.
    if (!editor.shown || !editor.isShowing())
        return;
    if (juce::Component::getCurrentlyFocusedComponent() == &editor)
        return;
    // A value box being typed into keeps its focus.
    for (auto* c = e.originalComponent; c != nullptr && c != &editor; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return;

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    editor.grabKeyboardFocus();
    const auto took = juce::Time::getMillisecondCounterHiRes() - t0;
    // Only a slow grab is traced, so ordinary clicks leave no line.
    if (took > 2.0)
        editor.processor.trace ("editor: taking keyboard focus took " + juce::String (took, 1) + " ms");
}

//==============================================================================
MZ48AudioProcessorEditor::HoverTips::HoverTips (MZ48AudioProcessorEditor& editor) : owner (&editor) {}

void MZ48AudioProcessorEditor::HoverTips::mouseEnter (const juce::MouseEvent&)
{
    // Enter events come from every nested widget, so an existing window is kept; replacing it
    // would drop a tip already showing. Its parent is the editor rather than Content, so tips are
    // not scaled with the design space.
    if (!owner->tooltipWindow.has_value())
        owner->tooltipWindow.emplace (owner, tooltipDelayMs);
}

void MZ48AudioProcessorEditor::HoverTips::mouseExit (const juce::MouseEvent&)
{
    // Moving from one widget to the next leaves one and enters the other: only leaving the
    // editor itself takes the window (and any tip it shows) away.
    if (!owner->isMouseOver (true))
        owner->tooltipWindow.reset();
}

//==============================================================================
MZ48AudioProcessorEditor::DestroyTrace::DestroyTrace (MZ48AudioProcessor& p) : processor (p) {}

MZ48AudioProcessorEditor::DestroyTrace::~DestroyTrace()
{
    processor.trace ("editor: fully destroyed");
}

//==============================================================================
MZ48AudioProcessorEditor::MZ48AudioProcessorEditor (MZ48AudioProcessor& p)
    : juce::AudioProcessorEditor (p), destroyTrace (p), clickFocus (*this), processor (p), content (*this),
      finishKnob (finishTooltip), balanceKnob (balanceTooltip), inMeter (true), outMeter (false), readyPanel (*this),
      hoverTips (*this), tickPacer (*this, *this, timerIntervalMs)
{
    setLookAndFeel (&look);
    addAndMakeVisible (content);
    // These go into Content, not the editor, because only Content carries the scale. The checks
    // panel is added after them and stays hidden until setChecksOpen shows it.
    for (auto* child : std::initializer_list<juce::Component*>{&finishKnob, &balanceKnob, &inMeter, &outMeter,
                                                               &activityStrip, &levelPill, &checksPill, &comparePill})
        content.addAndMakeVisible (child);
    content.addChildComponent (readyPanel);

    finishKnob.getProperties().set ("valueSize", 20.0);
    balanceKnob.getProperties().set ("valueSize", 15.0);

    finishAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, paramId::finish, finishKnob);
    balanceAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, paramId::balance, balanceKnob);

    inMeter.attachment = std::make_unique<juce::ParameterAttachment> (
        *processor.parameters.getParameter (paramId::inTrim), [this] (float v) { showInTrim (v); }, nullptr);
    // Pushes the parameter's present value through showInTrim, so the meter has its trim and
    // readout without waiting for a change.
    inMeter.attachment->sendInitialUpdate();

    inMeter.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    inMeter.setTitle ("In");
    outMeter.setTooltip (mz48ui::outMeterTooltip);

    // Comes after the attachments, which set up the sliders themselves and could otherwise
    // overwrite these settings; the same goes for the text function below.
    finishKnob.setDoubleClickReturnValue (true, static_cast<double> (params::finish.defaultValue));
    balanceKnob.setDoubleClickReturnValue (true, static_cast<double> (params::balance.defaultValue));
    finishKnob.setTitle ("Finish");
    balanceKnob.setTitle ("Weight and Shine");

    // Typed text is still read by the conversion the attachment installed.
    balanceKnob.textFromValueFunction = [] (double value) { return balanceValueToText (static_cast<float> (value)); };
    // Swapping the function does not rewrite text already in the box, so it is rebuilt here.
    balanceKnob.updateText();

    levelPill.onClick = [this] { onLevelPillClick(); };
    checksPill.onClick = [this] { onChecksPillClick(); };
    comparePill.onClick = [this] { onComparePillClick(); };
    activityStrip.onSaturateClick = [this] { onSaturateToggle(); };
    checksPill.setTooltip (mz48ui::checksPillTooltip);

    // Read before the limits are applied: applying them already resizes, and resized() stores the width.
    auto width = processor.uiWidth.load();
    // Below 1 counts as no remembered width and opens at 760. Anything else is clamped, so a
    // stored 2000 opens at 1520.
    if (width < 1)
        width = designWidth;
    width = juce::jlimit (minimumWidth, maximumWidth, width);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth) / designHeight);
    // Height follows from width: 570 gives 345, and 1000 gives 605 after rounding.
    setSize (width, juce::roundToInt (width * static_cast<double> (designHeight) / designWidth));

    placeKnob (finishKnob, 268, 54, 172, 120);
    placeKnob (balanceKnob, 488, 88, 112, 140);
    inMeter.setBounds (22, 26, 92, 250);
    outMeter.setBounds (646, 26, 92, 250);
    activityStrip.setBounds (24, 302, 712, 50);
    levelPill.setBounds (270, 390, 128, 30);
    checksPill.setBounds (408, 390, 190, 30);
    comparePill.setBounds (608, 390, 128, 30);
    // Covers x 368 to 760 at full height, so the open panel lies over the balance knob, the Out
    // meter and the CHECKS and A / B pills.
    readyPanel.setBounds (368, 0, 392, 460);

    // Fills pills and report now, since the tick refreshes them only every third time once Content
    // is shown.
    refreshPills();
    refreshReport();

    sendLookAndFeelChange();
    processor.trace ("editor: constructor body done");

    // Walks the children that exist at this moment, so it has to follow the last one added.
    disableClickFocus (*this);
    setWantsKeyboardFocus (true);
    // The true asks for events of all nested children; without it, presses on the widgets would
    // never reach the listener.
    addMouseListener (&clickFocus, true);
    addMouseListener (&hoverTips, true);

    // Until the start-up step reveals it, only the plain background is drawn.
    content.setVisible (false);
    startTimer (timerIntervalMs);
}

MZ48AudioProcessorEditor::~MZ48AudioProcessorEditor()
{
    // Both tick sources stop first, so no timerCallback can run on an editor being taken down.
    tickPacer.stop();
    stopTimer();
    removeMouseListener (&hoverTips);
    removeMouseListener (&clickFocus);
    processor.trace ("editor: closed");
    // No listen mode may outlive the panel that shows it.
    processor.listenMode = mz48::listenNormal;
    // The look is a member and dies before the Component base, which must not still point to it.
    setLookAndFeel (nullptr);
}

void MZ48AudioProcessorEditor::paint (juce::Graphics& g)
{
    // Same colour as Content's own fill, so the reveal and any sliver left by height rounding show
    // no edge. Keep the two in step.
    g.fillAll (juce::Colour (0xff0f0f10));
}

bool MZ48AudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Alt is refused because AltGr can arrive as Ctrl+Alt on Windows. Returning false lets other
    // keys travel on.
    const auto mods = key.getModifiers();
    if (!mods.isCtrlDown() || mods.isAltDown() ||
        juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode())) != 'z')
        return false;

    const bool redo = mods.isShiftDown();
    bool done = false;
    // Without an undo manager done stays false, and the line reads "undo (nothing to undo)". The
    // key still counts as handled.
    if (auto* const paramUndo = processor.getParamUndo())
        done = redo ? paramUndo->redo() : paramUndo->undo();

    juce::String line (redo ? "redo" : "undo");
    if (!done)
        line << " (nothing to " << (redo ? "redo)" : "undo)");
    processor.trace (line);
    return true;
}

void MZ48AudioProcessorEditor::resized()
{
    // A zero width would give a scale with no inverse for the mouse.
    if (getWidth() < 1)
        return;

    // Only the width counts; the fixed aspect ratio keeps the height in step.
    const float scale = static_cast<float> (getWidth()) / static_cast<float> (designWidth);
    // A width of 1140 gives a scale of 1.5; Content's own bounds stay 760 x 460, so no child
    // moves.
    content.setTransform (juce::AffineTransform::scale (scale));
    content.setBounds (0, 0, designWidth, designHeight);
    processor.uiWidth = getWidth();
}

void MZ48AudioProcessorEditor::placeKnob (mz48ui::Knob& knob, int centreX, int top, int diameter, int textBoxWidth)
{
    knob.getProperties().set ("dia", diameter);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, 28);
    // The wider of text box and dial plus 20 wins: finish gets 192 (172 + 20), balance 140 (its
    // text box, over 132). Content::paint halves the width the same way and so recovers centreX
    // exactly.
    const int w = std::max (textBoxWidth, diameter + 20);
    knob.setBounds (centreX - w / 2, top, w, diameter + 40);
}

void MZ48AudioProcessorEditor::showInTrim (float trimDb)
{
    inMeter.value = trimDb;
    inMeter.readout = mz48ui::inTrimReadout (trimDb);
    inMeter.refresh();
}

void MZ48AudioProcessorEditor::disableClickFocus (juce::Component& component)
{
    if (dynamic_cast<juce::TextEditor*> (&component) == nullptr)
        component.setMouseClickGrabsKeyboardFocus (false);
    for (auto* child : component.getChildren())
        disableClickFocus (*child);
}

void MZ48AudioProcessorEditor::onLevelPillClick()
{
    // Only a request flag is raised; learnState is left alone, and the pill changes when
    // refreshPills next reads it. While waiting, a click does nothing.
    switch (processor.learnState.load())
    {
    case mz48::learnListening:
        processor.lockLearningRequest = true;
        break;
    case mz48::learnLocked:
        processor.resetLearningRequest = true;
        break;
    case mz48::learnWaiting:
        break;
    }
}

void MZ48AudioProcessorEditor::onChecksPillClick()
{
    setChecksOpen (!checksOpen);
}

void MZ48AudioProcessorEditor::onSaturateToggle()
{
    if (auto* saturate = processor.parameters.getParameter (paramId::saturate))
    {
        // The gesture pair lets the host treat the click as one complete edit. The value is
        // normalised, so 0 and 1 are off and on.
        saturate->beginChangeGesture();
        saturate->setValueNotifyingHost (ParameterDefinition::isOn (saturate->getValue()) ? 0.0f : 1.0f);
        saturate->endChangeGesture();
    }
}

void MZ48AudioProcessorEditor::onComparePillClick()
{
    // A processor flag rather than a parameter, hence no gesture; the next tick updates the pill
    // and dims the strip's activity from it.
    processor.compareOn = !processor.compareOn.load();
}
