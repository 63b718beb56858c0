// The checks panel, MZ48AudioProcessorEditor::ReadyPanel (declared inside the editor, which holds it by value).

#include "core/MZ48AudioProcessor.h"
#include "core/Parameters.h"
#include "ui/MZ48AudioProcessorEditor.h"
#include "ui/PaintHelpers.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
// Row i starts at y = rowTop + rowPitch * i, so row 2 starts at 94 + 108 = 202. rowArea(), paint()
// and paintRow() share this formula and must stay in step.
constexpr float rowTop = 94.0f;
constexpr float rowPitch = 54.0f;
const juce::Colour headingInk{0xffe4e0d6};
const juce::Colour sentenceInk{0xffbdb9ae};
const juce::Colour hearLed{0xffff3b2f};

juce::Font stateFont()
{
    return mz48ui::font (11.21f, 2, 0.05f);
}

juce::Font titleFont()
{
    return mz48ui::font (15.5f, 2, 0.03f);
}

float wholePixelsWide (const juce::Font& f, const juce::String& text)
{
    return std::ceil (mz48ui::textWidth (f, text));
}

// Relies on the order of the states: values below needsCheck have no verdict yet and get the idle
// colour, and from there up whatever is not checkOk is amber. stateWord() splits the values the
// same way, so change both together.
juce::Colour rowColour (int state)
{
    if (state < mz48::needsCheck)
        return mz48ui::Palette::idle;
    return state == mz48::checkOk ? mz48ui::Palette::ok : mz48ui::Palette::amber;
}

const char* stateWord (int state)
{
    if (state < mz48::needsCheck)
        return "LISTENING";
    return state == mz48::checkOk ? "OK" : "CHECK";
}

// Compares the four fields that paintRow() draws from. A further field drawn there must be added
// here, or setReport() would leave its old value on screen.
bool sameRow (const mz48::CheckRow& a, const mz48::CheckRow& b)
{
    return a.state == b.state && a.listenKey == b.listenKey && a.title == b.title && a.text == b.text;
}
} // namespace

// The selector is built from e.processor, so the editor must have its processor bound before it
// constructs this panel.
MZ48AudioProcessorEditor::ReadyPanel::ReadyPanel (MZ48AudioProcessorEditor& e)
    : bounceSelector (*e.processor.parameters.getParameter (paramId::bounceFor)), editor (e)
{
    addAndMakeVisible (bounceSelector);
    bounceSelector.onChange = [this] { onBounceForChanged(); };
}

MZ48AudioProcessorEditor::ReadyPanel::~ReadyPanel()
{
    // The callback captures this, so it is dropped before the members go.
    bounceSelector.onChange = nullptr;
}

void MZ48AudioProcessorEditor::ReadyPanel::onBounceForChanged()
{
    // A new target rewrites the Peaks and Dynamics verdicts at once, without new audio.
    editor.refreshReport();
    repaint();
}

// Repaints only what differs from the report on show, so the comparisons have to come before the
// members are overwritten. A different number of rows moves the closing rule and repaints
// everything; that branch also keeps newRows[i] in range in the other one.
void MZ48AudioProcessorEditor::ReadyPanel::setReport (std::vector<CheckRow> newRows, const juce::String& newStatusLine)
{
    const auto mode = editor.processor.listenMode.load();
    if (newRows.size() != rows.size())
    {
        repaint();
    }
    else
    {
        // A new listen mode can switch one pill off and another on, so it repaints every row, even
        // equal ones.
        for (size_t i = 0; i < rows.size(); ++i)
            if (mode != shownMode || !sameRow (rows[i], newRows[i]))
                repaint (rowArea (i));
        // Encloses the status text that paint() draws: x 16 to width - 124 around a text box from
        // 22 to width - 128.
        if (newStatusLine != statusLine)
            repaint (16, getHeight() - 44, getWidth() - 140, 32);
    }
    rows = std::move (newRows);
    statusLine = newStatusLine;
    shownMode = mode;
}

juce::Rectangle<int> MZ48AudioProcessorEditor::ReadyPanel::rowArea (size_t index) const
{
    // The sentence starts 24 pixels down the 54-pixel band and may take three lines.
    const auto top = static_cast<int> (std::floor (rowTop + rowPitch * static_cast<float> (index)));
    // Row 1 covers y 148 to 228, which is 26 pixels into row 2, to take in a sentence that runs
    // over.
    return {0, top, getWidth(), static_cast<int> (rowPitch) + 26};
}

void MZ48AudioProcessorEditor::ReadyPanel::resized()
{
    bounceSelector.setBounds (124, 58, getWidth() - 144, 32);
}

void MZ48AudioProcessorEditor::ReadyPanel::paint (juce::Graphics& g)
{
    using mz48ui::Palette;
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto left = juce::Justification::centredLeft;

    juce::DropShadow (juce::Colours::black.withAlpha (static_cast<juce::uint8> (128)), 18, {-4, 0})
        .drawForRectangle (g, getLocalBounds());
    g.setColour (Palette::wellBottom.withAlpha (static_cast<juce::uint8> (250)));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
    g.setColour (juce::Colour (0xff333335));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 1.0f, h));

    mz48ui::drawTextIn (g, "READY TO SEND?", {22.0f, 16.0f, 260.0f, 26.0f}, mz48ui::font (21.0f, 2, 0.04f), headingInk,
                        left);

    // The hit areas are set while painting, so hitTestItem() works on the layout last drawn. The
    // cross sits in the middle of this one: width - 40 + 12 = width - 28 across, 16 + 12 = 28
    // down.
    closeArea = {w - 40.0f, 16.0f, 24.0f, 24.0f};
    {
        const float cx = w - 28.0f;
        juce::Path cross;
        cross.startNewSubPath (cx - 5.0f, 23.0f);
        cross.lineTo (cx + 5.0f, 33.0f);
        cross.startNewSubPath (cx + 5.0f, 23.0f);
        cross.lineTo (cx - 5.0f, 33.0f);
        g.setColour (hoverItem == 0 ? headingInk : Palette::idle);
        g.strokePath (cross, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    mz48ui::drawTextIn (g, "BOUNCING FOR", {22.0f, 58.0f, 100.0f, 32.0f}, mz48ui::font (11.8f, 2, 0.05f), sentenceInk,
                        left);

    // Gives each row an empty rectangle before paintRow() writes to its index. A row without a
    // pill keeps the empty one, so the indices match those of rows and hitTestItem() can skip it.
    hearAreas.assign (rows.size(), {});
    const auto mode = editor.processor.listenMode.load();
    for (size_t i = 0; i < rows.size(); ++i)
        paintRow (g, i, mode);

    // Each row draws the rule above itself; this one closes the list under the last row.
    const auto ruleColour = Palette::panelDark.brighter (0.15f);
    g.setColour (ruleColour);
    g.fillRect (juce::Rectangle<float> (22.0f, rowTop + rowPitch * static_cast<float> (rows.size()), w - 42.0f, 1.0f));

    mz48ui::drawTextIn (g, statusLine, {22.0f, h - 40.0f, w - 150.0f, 24.0f}, stateFont(), Palette::idle, left);

    const juce::String startAgain ("START AGAIN");
    const float pw = wholePixelsWide (mz48ui::font (11.8f, 2, 0.05f), startAgain) + 24.0f;
    startAgainArea = {w - 20.0f - pw, h - 42.0f, pw, 28.0f};
    mz48ui::paintPill (g, startAgainArea, startAgain, hoverItem == 1, false, false, false, 9.5f, Palette::alert);
}

void MZ48AudioProcessorEditor::ReadyPanel::paintRow (juce::Graphics& g, size_t index, mz48::ListenMode mode)
{
    using mz48ui::Palette;
    const auto& row = rows[index];
    const auto w = static_cast<float> (getWidth());
    const float y = rowTop + rowPitch * static_cast<float> (index);
    const auto left = juce::Justification::centredLeft;

    g.setColour (Palette::panelDark.brighter (0.15f));
    g.fillRect (juce::Rectangle<float> (22.0f, y, w - 42.0f, 1.0f));

    const auto colour = rowColour (row.state);
    mz48ui::paintLed (g, {26.0f, y + 15.0f}, row.state >= mz48::needsCheck, colour, 6.0f);

    const auto title = row.title.toUpperCase();
    const auto tf = titleFont();
    mz48ui::drawTextIn (g, title, {40.0f, y + 5.0f, 150.0f, 20.0f}, tf, headingInk, left);
    // Measured on the upper-case title in the font it is drawn with, so the state word starts 10
    // pixels after the title ends.
    const float tw = wholePixelsWide (tf, title);
    mz48ui::drawTextIn (g, stateWord (row.state), {40.0f + tw + 10.0f, y + 6.0f, 100.0f, 20.0f}, stateFont(), colour,
                        left);

    if (row.listenKey != mz48::listenNormal)
    {
        const bool on = mode == row.listenKey;
        // As wide as its longer label, so the pill does not jump when it switches. 20 px high and
        // centred on the title line: a 24 px pill reaching y + 30 would sit on the tops of the
        // sentence's first line, which starts at y + 24 and runs under the pill.
        const float pw = wholePixelsWide (stateFont(), "HEARING") + 34.0f;
        hearAreas[index] = {w - 20.0f - pw, y + 5.0f, pw, 20.0f};
        mz48ui::paintPill (g, hearAreas[index], on ? "HEARING" : "HEAR",
                           hoverItem == firstHearItem + static_cast<int> (index), on, true, on, 8.5f, hearLed);
    }

    juce::AttributedString sentence;
    sentence.append (row.text, mz48ui::font (13.5f, 0, 0.0f), sentenceInk);
    juce::TextLayout layout;
    layout.createLayout (sentence, w - 64.0f);
    layout.draw (g, {40.0f, y + 24.0f, w - 64.0f, 30.0f});
}

// The order decides where areas overlap: the close cross wins, then START AGAIN. The cross gets 4
// more pixels on each side, a target of 32 by 32. Row i's pill is returned as firstHearItem + i,
// which mouseUp() turns back into a row index.
int MZ48AudioProcessorEditor::ReadyPanel::hitTestItem (juce::Point<float> p) const
{
    if (closeArea.expanded (4.0f).contains (p))
        return closeItem;
    if (startAgainArea.contains (p))
        return startAgainItem;
    for (size_t i = 0; i < hearAreas.size(); ++i)
        if (!hearAreas[i].isEmpty() && hearAreas[i].contains (p))
            return firstHearItem + static_cast<int> (i);
    return noItem;
}

void MZ48AudioProcessorEditor::ReadyPanel::mouseMove (const juce::MouseEvent& e)
{
    const int item = hitTestItem (e.position);
    if (item != hoverItem)
    {
        hoverItem = item;
        repaint();
    }
    setMouseCursor (item != noItem ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void MZ48AudioProcessorEditor::ReadyPanel::mouseExit (const juce::MouseEvent&)
{
    // Without this the last item would stay highlighted after the pointer has left.
    hoverItem = noItem;
    repaint();
}

void MZ48AudioProcessorEditor::ReadyPanel::mouseUp (const juce::MouseEvent& e)
{
    // Only the release counts: a press anywhere on the panel released over an item acts.
    const int item = hitTestItem (e.position);
    auto& processor = editor.processor;
    if (item == closeItem)
    {
        editor.setChecksOpen (false);
    }
    else if (item == startAgainItem)
    {
        // The request is raised first, so refreshReport() runs with it already set.
        processor.restartChecksRequest.exchange (true);
        editor.refreshReport();
        repaint();
    }
    else if (item >= firstHearItem && static_cast<size_t> (item - firstHearItem) < rows.size())
    {
        // The hit comes from the layout last painted, while setReport() may have stored fewer rows
        // since; the size check above keeps the index in range.
        const auto key = rows[static_cast<size_t> (item - firstHearItem)].listenKey;
        const auto current = processor.listenMode.load();
        // Acts as a toggle: a click on the pill whose mode is active goes back to listenNormal,
        // and a click on another row's pill switches straight to that row's key.
        processor.listenMode.exchange (current == key ? mz48::listenNormal : key);
        editor.refreshReport();
        repaint();
    }
}
