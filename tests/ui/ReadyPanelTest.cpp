// The checks panel as the user meets it: its recorded areas, HEAR, close, START AGAIN, the bounce
// target, and whether every sentence the report can produce fits the space the panel gives it.

#include "EditorTestSupport.h"
#include "UiTestSupport.h"
#include "ui/CheckReport.h"
#include "ui/PaintHelpers.h"

#include <cmath>
#include <functional>

namespace
{

using editortest::EditorFixture;

// Drives the checks panel of a shown editor the way a mouse would: synthetic events go to the
// panel, and the tests then read its rows, its areas and the processor's state. The panel records
// its clickable areas while painting, so set-up paints once and every release paints again. Report
// figures are written straight into the processor and reach the rows through refreshReport(). The
// later tests play audio instead, so that the processor measures its own figures.
class ReadyPanelTest : public EditorFixture
{
protected:
    // Not owned: it points at the editor's panel, so it is of use only while the editor lives.
    MZ48AudioProcessorEditor::ReadyPanel* panel = nullptr;

    void SetUp() override
    {
        EditorFixture::SetUp();
        makeShownEditor();
        peerOf (*editor).setChecksOpen (true);
        panel = &peerOf (*editor).readyPanel;
        // Without this first paint, a test that starts with a click would index areas that are not
        // recorded yet.
        paintPanel();
    }

    /** The areas are recorded while painting. */
    void paintPanel() { juce::ignoreUnused (panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f)); }

    // Sends only the mouseUp. No mouseDown comes before it; the press exists just as the point
    // carried inside the event. The repaint follows because a release can change rows and pills.
    void releaseAt (juce::Point<float> p, juce::Point<float> pressedAt)
    {
        panel->mouseUp (uitest::mouseEvent (*panel, p, pressedAt));
        paintPanel();
    }

    void clickAt (juce::Point<float> p) { releaseAt (p, p); }

    // Row counts from 0 and is not checked against the size. Callers use 1, 3 and 5, the rows that
    // have a pill.
    void clickHear (size_t row) { clickAt (panel->getHearAreas()[row].getCentre()); }

    // The empty braces mean no button is held, as in a real hover. Nothing is repainted, since
    // hovering is read back from the panel directly.
    void hoverAt (juce::Point<float> p) { panel->mouseMove (uitest::mouseEvent (*panel, p, p, {})); }
};

TEST_F (ReadyPanelTest, AreasAtTheStandardSize)
{
    // Bounds are in the parent's coordinates, while the areas below are in the panel's own. START
    // AGAIN, the HEAR pills and the bounce selector (124 + 248) share the right edge 372, 20 px in
    // from the width of 392.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (368, 0, 392, 460));
    EXPECT_EQ (panel->getCloseArea(), juce::Rectangle<float> (352.0f, 16.0f, 24.0f, 24.0f));
    EXPECT_EQ (panel->getStartAgainArea().getY(), 418.0f);
    EXPECT_EQ (panel->getStartAgainArea().getBottom(), 446.0f);
    EXPECT_EQ (panel->getStartAgainArea().getRight(), 372.0f);
    EXPECT_EQ (panel->getBounceSelector().getBounds(), juce::Rectangle<int> (124, 58, 248, 32));

    // Both sizes are asserted, not just expected, because the loop below indexes both lists up to
    // 5.
    ASSERT_EQ (panel->getRows().size(), 6u);
    ASSERT_EQ (panel->getHearAreas().size(), 6u);
    const bool hasHear[]{false, true, false, true, false, true};
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (!panel->getHearAreas()[i].isEmpty(), hasHear[i]);
        if (hasHear[i])
        {
            // Rows start at y 94 and are 54 px high, with the pill 5 px down: row 3 gives 94 + 162
            // + 5 = 261. Whole numbers this small are exact in a float, so plain equality is
            // enough.
            EXPECT_EQ (panel->getHearAreas()[i].getY(), 94.0f + 54.0f * static_cast<float> (i) + 5.0f);
            EXPECT_EQ (panel->getHearAreas()[i].getRight(), 372.0f);
            EXPECT_EQ (panel->getHearAreas()[i].getHeight(), 20.0f);
            // Item numbers: 0 is close, 1 is START AGAIN, 10 plus the row is its HEAR pill, and -1
            // is nothing. Row 3 is therefore item 13.
            EXPECT_EQ (panel->hitTestItem (panel->getHearAreas()[i].getCentre()), 10 + static_cast<int> (i));
        }
    }
    EXPECT_EQ (panel->hitTestItem ({200.0f, 100.0f}), -1);
    // Rows without HEAR never hit, wherever their empty area lies.
    EXPECT_EQ (panel->hitTestItem ({0.0f, 0.0f}), -1);
}

TEST_F (ReadyPanelTest, HitTestEdges)
{
    struct Case
    {
        juce::Point<float> p;
        int item;
    };
    // The close box takes hits 4 px beyond its drawn edges, so x runs from 348 to 380 and y from
    // 12 to 44. Left and top edges count as inside, right and bottom as outside: 348.0 hits, 380.0
    // misses. START AGAIN has no such margin at its right and bottom, where 372.0 and 446.0
    // already miss.
    const Case table[]{
        {{352.0f, 16.0f}, 0},  {{348.0f, 12.0f}, 0},   {{347.9f, 20.0f}, -1},
        {{379.9f, 43.9f}, 0},  {{380.0f, 30.0f}, -1},  {{360.0f, 44.0f}, -1},
        {{371.9f, 445.9f}, 1}, {{372.0f, 430.0f}, -1}, {{371.0f, 446.0f}, -1},
    };
    for (const auto& c : table)
        EXPECT_EQ (panel->hitTestItem (c.p), c.item) << c.p.toString();
}

TEST_F (ReadyPanelTest, HearTogglesItsListenModeAndRewordsTheRow)
{
    clickHear (1);
    EXPECT_EQ (processor->listenMode.load(), mz48::listenLowEnd);
    EXPECT_EQ (panel->getRows()[1].text,
               "Hearing the low end on its own. Centred and solid is good; wide or hollow is stereo bass.");
    EXPECT_EQ (panel->getRows()[1].state, -1);

    // Straight over to another check.
    clickHear (3);
    // The processor holds a single listen mode, so a second HEAR replaces the first without
    // passing through normal, and row 1 goes back to its waiting sentence.
    EXPECT_EQ (processor->listenMode.load(), mz48::listenDeHarshRemoval);
    EXPECT_EQ (panel->getRows()[1].text, "Listening to the low end.");
    EXPECT_EQ (panel->getRows()[3].text,
               "Hearing what de-harsh takes out, 12 dB up. Near silence means it has little to do.");

    // A second click on the pill that is already hearing switches it off.
    clickHear (3);
    EXPECT_EQ (processor->listenMode.load(), mz48::listenNormal);
    EXPECT_EQ (panel->getRows()[3].text, "Listening for harsh spikes.");

    clickHear (5);
    EXPECT_EQ (processor->listenMode.load(), mz48::listenAfterStreaming);
    EXPECT_EQ (panel->getRows()[5].text, "Listening through a streaming encode (Opus, 96 kbps).");
}

TEST_F (ReadyPanelTest, OnlyTheReleaseCounts)
{
    // Copied before the releases, as each of them repaints and records the areas anew.
    const auto hear = panel->getHearAreas()[1].getCentre();
    releaseAt ({200.0f, 300.0f}, hear); // pressed on HEAR, released over nothing
    EXPECT_EQ (processor->listenMode.load(), mz48::listenNormal);
    releaseAt (hear, {200.0f, 300.0f}); // pressed elsewhere, released over HEAR
    EXPECT_EQ (processor->listenMode.load(), mz48::listenLowEnd);
}

TEST_F (ReadyPanelTest, ClosingWhileHearingEndsListening)
{
    clickHear (1);
    // Were nothing being heard here, the check for normal mode after closing would pass without
    // proving anything.
    ASSERT_EQ (processor->listenMode.load(), mz48::listenLowEnd);
    clickAt (panel->getCloseArea().getCentre());
    EXPECT_FALSE (editor->isChecksOpen());
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (processor->listenMode.load(), mz48::listenNormal);
    EXPECT_EQ (panel->getRows()[1].text, "Listening to the low end.");
}

TEST_F (ReadyPanelTest, StartAgainRestartsTheChecks)
{
    // Cleared first, so that a request already standing cannot pass for the one the click makes.
    processor->restartChecksRequest = false;
    clickAt (panel->getStartAgainArea().getCentre());
    EXPECT_TRUE (processor->restartChecksRequest.load());
    EXPECT_TRUE (editor->isChecksOpen());
}

TEST_F (ReadyPanelTest, HoverNearTheCloseButton)
{
    // Outside the drawn box, which starts at 352, but inside its hit area, which starts at 348.
    hoverAt ({349.0f, 20.0f}); // 3 px left of the box
    EXPECT_EQ (panel->getHoverItem(), 0);
    EXPECT_EQ (panel->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    hoverAt ({200.0f, 300.0f});
    EXPECT_EQ (panel->getHoverItem(), -1);
    EXPECT_EQ (panel->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    hoverAt (panel->getStartAgainArea().getCentre());
    EXPECT_EQ (panel->getHoverItem(), 1);
    panel->mouseExit (uitest::mouseEvent (*panel, {0.0f, 0.0f}, {0.0f, 0.0f}, {}));
    EXPECT_EQ (panel->getHoverItem(), -1);
}

TEST_F (ReadyPanelTest, TheBounceTargetRewordsTheReportAtOnce)
{
    // A reference to the processor's own report: the writes below change it in place, and the rows
    // follow only at refreshReport().
    auto& r = processor->report;
    r.seconds = r.heardSeconds = 60.0f;
    r.inputPeakDb = -6.0f;
    // Chosen to lie between the two targets: -2 dBTP passes for the first and is too loud for
    // mastering. The 9 dB in plrDb does the same for row 4.
    r.truePeakDb = -2.0f;
    r.plrDb = 9.0f;
    peerOf (*editor).refreshReport();
    ASSERT_EQ (panel->getRows()[0].state, 1);
    ASSERT_EQ (panel->getRows()[4].state, 1);

    auto& selector = MZ48AudioProcessorEditorTestPeer::bounceSelectorOf (*panel);
    // In the selector's own coordinates: 200 of its 248 px is in the right half, and 16 is half
    // its height.
    const juce::Point<float> mastering (200.0f, 16.0f);
    // The selector acts on the press, unlike the panel, which acts on the release. No
    // refreshReport() follows, so the rows must have been rebuilt by the change itself.
    selector.mouseDown (uitest::mouseEvent (selector, mastering, mastering));
    EXPECT_EQ (plain (paramId::bounceFor), 1.0f);
    EXPECT_EQ (panel->getRows()[0].state, 0);
    EXPECT_EQ (panel->getRows()[0].text, "Peaks reach " + mz48ui::decimalText (-2.0f) +
                                             " dBTP. Turn the mix down about 1 dB so mastering has room.");
    EXPECT_EQ (panel->getRows()[4].state, 0);

    // A change from the host or a program takes the same road.
    processor->parameters.getParameter (paramId::bounceFor)->setValueNotifyingHost (0.0f);
    EXPECT_EQ (panel->getRows()[0].state, 1);
}

TEST_F (ReadyPanelTest, StatusLineShowsAHeldBounce)
{
    // Shown as minutes and whole seconds: 185.2 is 3 × 60 + 5.2, and the fraction is dropped,
    // giving 3:05.
    processor->report.seconds = 185.2f;
    processor->reportHeld = true;
    // juce::Time counts months from 0, so 11 is December. The last argument makes it local time,
    // which keeps the expected 1:07PM independent of the machine's time zone.
    processor->report.time = juce::Time (2026, 11, 21, 13, 7, 0, 0, true).toMilliseconds();
    peerOf (*editor).refreshReport();
    EXPECT_EQ (panel->getStatusLine(), "LAST BOUNCE    3:05    1:07PM");
    processor->reportHeld = false;
    peerOf (*editor).refreshReport();
    EXPECT_EQ (panel->getStatusLine(), "LIVE    3:05 HEARD");
}

/** Figures that reach every sentence of every row, with numbers as wide as they get. */
std::vector<mz48::ReportFigures> everySentence()
{
    std::vector<mz48::ReportFigures> all;
    // Each call adds six sets of figures, one for each pairing of two targets and three listen
    // modes, all from the same baseline.
    const auto add = [&all] (const std::function<void (mz48::ReportFigures&)>& set)
    {
        for (const bool mastering : {false, true})
            for (const auto mode : {mz48::listenNormal, mz48::listenLowEnd, mz48::listenDeHarshRemoval})
            {
                mz48::ReportFigures f;
                f.mastering = mastering;
                f.listenMode = mode;
                // 59:59, the widest time below an hour.
                f.seconds = f.heardSeconds = 3599.0f;
                f.toneSeconds = 3000.0f;
                f.streamedSeconds = 3000.0f;
                f.inputPeakDb = -60.0f;
                f.truePeakDb = -59.5f;
                f.guardMaxDb = 1.4f;
                // Runs after the baseline is filled in, so a case names only the fields it changes
                // and can also undo the baseline, as the first one does with its zero seconds.
                set (f);
                all.push_back (f);
            }
    };
    add ([] (auto& f) { f.seconds = f.heardSeconds = 0.0f, f.toneSeconds = 0.0f, f.streamedSeconds = 0.0f; });
    add ([] (auto& f) { f.inputPeakDb = 18.8f; });
    add ([] (auto& f) { f.inputPeakDb = -0.04f; });
    add ([] (auto& f) { f.guardMaxDb = 58.8f; });
    add ([] (auto& f) { f.truePeakDb = -0.5f; });
    add ([] (auto& f) { f.truePeakDb = 11.1f; });
    add ([] (auto& f) { f.lowCorrelation = -0.8f, f.lowSideDb = 3.0f; });
    add ([] (auto& f) { f.lowCorrelation = 0.2f; });
    add ([] (auto& f) { f.tonePeakDb = 18.0f, f.tonePeakHz = 6499.0f; });
    // Both bands down together is a case of its own; each of them alone comes further below.
    add ([] (auto& f) { f.toneLowDb = -8.0f, f.toneLowMidDb = -8.0f; });
    add ([] (auto& f) { f.tonePresDb = 8.0f; });
    add ([] (auto& f) { f.toneLowMidDb = 8.0f; });
    add ([] (auto& f) { f.toneLowDb = 8.0f; });
    add ([] (auto& f) { f.toneAirDb = -18.0f; });
    add ([] (auto& f) { f.toneAirDb = 8.0f; });
    add ([] (auto& f) { f.tonePresDb = -8.0f; });
    add ([] (auto& f) { f.toneLowMidDb = -8.0f; });
    add ([] (auto& f) { f.toneLowDb = -8.0f; });
    add ([] (auto& f) { f.harshPerMinute = 888.8f, f.harshHz = 4600.0f; });
    add ([] (auto& f) { f.plrDb = -8.8f; });
    add ([] (auto& f) { f.streamedPeakDb = 18.8f; });
    add ([] (auto& f) { f.streamedPeakDb = -88.8f; });
    // 22:58 reads as 10:58PM, with a two-digit hour, to make the held status line wide.
    add ([] (auto& f)
         { f.reportHeld = true, f.time = juce::Time (2026, 11, 21, 22, 58, 0, 0, true).toMilliseconds(); });
    return all;
}

TEST_F (ReadyPanelTest, EverySentenceFitsItsRow)
{
    const float w = static_cast<float> (panel->getWidth());
    // The fonts and margins here are written out, not read from the panel. Keep them in step with
    // its painting, or the widths measured say nothing about what is drawn.
    const auto sentenceFont = mz48ui::font (13.5f, 0, 0.0f);
    const auto titleFont = mz48ui::font (15.5f, 2, 0.03f);
    const auto stateFont = mz48ui::font (11.21f, 2, 0.05f);
    // The pill's left edge when it carries its longer word: it ends at 392 - 20 = 372 and is 34 px
    // wider than its text. A word of 50 px would put the edge at 288.
    const float hearLeft = w - 20.0f - (std::ceil (mz48ui::textWidth (stateFont, "HEARING")) + 34.0f);

    int sentences = 0;
    for (const auto& figures : everySentence())
    {
        for (const auto& row : mz48::checkRows (figures))
        {
            SCOPED_TRACE (row.text);
            // The sentence starts 24 px into a row of 54: two lines of 13.5 px fit, a third would reach the next rule.
            juce::AttributedString s;
            s.append (row.text, sentenceFont, juce::Colours::white);
            juce::TextLayout layout;
            layout.createLayout (s, w - 64.0f);
            EXPECT_LE (layout.getHeight(), 30.0f);
            EXPECT_LE (layout.getWidth(), w - 64.0f);

            const auto title = row.title.toUpperCase();
            const float tw = std::ceil (mz48ui::textWidth (titleFont, title));
            EXPECT_LE (tw, 150.0f);
            const juce::String word = row.state < 0 ? "LISTENING" : (row.state == 1 ? "OK" : "CHECK");
            // Title from x 40, a gap of 10, then the state word, which must end more than 4 px
            // before the pill. Rows without a pill are held to the same limit.
            EXPECT_LT (40.0f + tw + 10.0f + mz48ui::textWidth (stateFont, word), hearLeft - 4.0f);
            ++sentences;
        }
        EXPECT_LE (mz48ui::textWidth (stateFont, mz48::statusLine (figures)), w - 150.0f) << mz48::statusLine (figures);
    }
    // Guards against the loops running over too little: 23 cases of six sets make 138 sets of
    // figures, each with several rows.
    EXPECT_GT (sentences, 300);
    EXPECT_LE (mz48ui::textWidth (mz48ui::font (21.0f, 2, 0.04f), "READY TO SEND?"), 260.0f);
    EXPECT_LE (mz48ui::textWidth (mz48ui::font (11.8f, 2, 0.05f), "BOUNCING FOR"), 100.0f);
}

TEST_F (ReadyPanelTest, SentencesStayClearOfTheHearPills)
{
    // Long sentences in every row with a HEAR pill, their first lines running under the pills.
    processor->report.seconds = processor->report.heardSeconds = 100.0f;
    processor->report.streamedSeconds = 100.0f;
    processor->report.streamedPeakDb = 10.3f;
    processor->report.harshPerMinute = 12.0f;
    processor->report.harshHz = 4600.0f;
    processor->report.lowCorrelation = -0.5f;
    for (const auto mode : {mz48::listenNormal, mz48::listenLowEnd, mz48::listenDeHarshRemoval})
    {
        processor->listenMode = mode;
        peerOf (*editor).refreshReport();
        for (const float scale : {0.75f, 1.0f, 1.5f})
        {
            SCOPED_TRACE (juce::String (mode) + " at " + juce::String (scale));
            // The panel is drawn with and without its sentences. A pixel inside a pill that
            // differs between the two images can only come from a sentence running into it.
            const auto with = panel->createComponentSnapshot (panel->getLocalBounds(), true, scale);
            auto rows = panel->getRows();
            for (auto& row : MZ48AudioProcessorEditorTestPeer::rowsOf (*panel))
                row.text = {};
            const auto without = panel->createComponentSnapshot (panel->getLocalBounds(), true, scale);
            // Put back before the next scale; otherwise both images would lack the sentences and
            // the comparison would always succeed.
            MZ48AudioProcessorEditorTestPeer::rowsOf (*panel) = rows;
            for (const auto& pill : panel->getHearAreas())
            {
                if (pill.isEmpty())
                    continue;
                // Areas are in panel units and the image in scaled pixels, so the pill is scaled
                // and rounded outwards. Row 1's pill, y 153 to 173, becomes 114.75 to 129.75 at
                // 0.75, and pixels 114 up to 130 are searched.
                const auto area = (pill * scale).getSmallestIntegerContainer();
                int inside = 0;
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
                            ++inside;
                EXPECT_EQ (inside, 0) << pill.toString();
            }
        }
    }
}

TEST_F (ReadyPanelTest, WithoutRowsOnlyTheFrameIsDrawn)
{
    MZ48AudioProcessorEditorTestPeer::rowsOf (*panel).clear();
    // The areas belong to the last paint, so the old pills would still be hit until this one.
    paintPanel();
    EXPECT_TRUE (panel->getHearAreas().empty());
    EXPECT_EQ (panel->hitTestItem ({300.0f, 112.0f}), -1);
    EXPECT_EQ (panel->hitTestItem (panel->getStartAgainArea().getCentre()), 1);
}

} // namespace

namespace
{
/** Plays seconds of audio through the prepared processor in 512-sample blocks; sample gives
    the value of frame i on both channels. */
void play (MZ48AudioProcessor& processor, double seconds, const std::function<float (int)>& sample)
{
    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Rounds down to whole blocks: 31 s is 2906.25 blocks, so 2906 are played, about 30.997 s.
    // Callers ask for 31 to be sure of passing 30. The processor must have been prepared at 48 kHz
    // for this to hold.
    const int blocks = static_cast<int> (seconds * 48000.0 / block);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            // Called once per frame, in order, and used for both channels, so a generator that
            // keeps state, such as random noise, still gives identical channels.
            const float x = sample (b * block + i);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
    }
}
} // namespace

TEST_F (ReadyPanelTest, SilenceLeavesEveryRowStillListening)
{
    // A bounce of 31 s of digital silence: the after-streaming check measures it inline.
    processor->prepareToPlay (48000.0, 512);
    processor->setNonRealtime (true);
    play (*processor, 31.0, [] (int) { return 0.0f; });
    // Shows that enough time was counted, here and after streaming, so a missing verdict below is
    // due to the silence and not to a short take.
    ASSERT_GE (processor->report.seconds.load(), 30.0f);
    ASSERT_GE (processor->report.streamedSeconds.load(), 30.0f);

    peerOf (*editor).refreshReport();
    ASSERT_EQ (panel->getRows().size(), 6u);
    for (const auto& row : panel->getRows())
        EXPECT_EQ (row.state, -1) << row.title << ": " << row.text;
    EXPECT_EQ (mz48::knownCount (panel->getRows()), 0);
}

TEST_F (ReadyPanelTest, HearingOnlyTheLowEndGivesNoVerdictOnTheOutputsPeaks)
{
    // 31 s of music heard only through the low end's HEAR: the output's peaks are not measured.
    processor->prepareToPlay (48000.0, 512);
    processor->listenMode = mz48::listenLowEnd;
    // A fixed seed gives the same noise on every run. The sine under it is about 100 Hz: 0.0131 ×
    // 48000 / 2π.
    juce::Random random (5);
    play (*processor, 31.0,
          [&random] (int i)
          { return 0.3f * std::sin (0.0131f * static_cast<float> (i)) + 0.1f * (2.0f * random.nextFloat() - 1.0f); });
    ASSERT_GE (processor->report.heardSeconds.load(), 30.0f);
    // Exactly the value that stands for no measurement. Row 0 therefore still asks for 30 seconds,
    // although that much has been heard.
    ASSERT_EQ (processor->report.truePeakDb.load(), -120.0f);

    peerOf (*editor).refreshReport();
    EXPECT_EQ (panel->getRows()[0].state, -1) << panel->getRows()[0].text;
    EXPECT_EQ (panel->getRows()[0].text, "Play at least 30 seconds of the song.");
    EXPECT_EQ (panel->getRows()[5].state, -1) << panel->getRows()[5].text;
    EXPECT_EQ (panel->getRows()[1].state, 1) << "the low band itself was measured: " << panel->getRows()[1].text;
}
