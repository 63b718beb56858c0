// Renders the whole editor to PNG files in the build folder (editor-renders/) at three widths,
// with the checks panel closed and open, fresh and with figures that fail some checks, and checks
// that the renders differ only by scale where they should and only where the content changed.

#include "EditorTestSupport.h"

#include <cmath>

namespace
{

constexpr int designWidth = MZ48AudioProcessorEditor::designWidth;
constexpr int designHeight = MZ48AudioProcessorEditor::designHeight;

juce::File renderFolder()
{
    return juce::File (NOLQ_TEST_OUTPUT_DIR).getChildFile ("editor-renders");
}

void savePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = renderFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

/** The image scaled to w x h by averaging: every target pixel is the mean of the source area it covers. */
juce::Image boxScaled (const juce::Image& source, int w, int h)
{
    juce::Image result (juce::Image::RGB, w, h, true);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const double sx = static_cast<double> (source.getWidth()) / w, sy = static_cast<double> (source.getHeight()) / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            double sum[3]{}, weight = 0.0;
            const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            for (int v = static_cast<int> (y0); v < std::min (source.getHeight(), static_cast<int> (std::ceil (y1)));
                 ++v)
                for (int u = static_cast<int> (x0); u < std::min (source.getWidth(), static_cast<int> (std::ceil (x1)));
                     ++u)
                {
                    const double wx = std::min<double> (u + 1, x1) - std::max<double> (u, x0);
                    const double wy = std::min<double> (v + 1, y1) - std::max<double> (v, y0);
                    const double wt = wx * wy;
                    const auto c = in.getPixelColour (u, v);
                    sum[0] += wt * c.getRed();
                    sum[1] += wt * c.getGreen();
                    sum[2] += wt * c.getBlue();
                    weight += wt;
                }
            result.setPixelAt (x, y,
                               juce::Colour (static_cast<juce::uint8> (std::lround (sum[0] / weight)),
                                             static_cast<juce::uint8> (std::lround (sum[1] / weight)),
                                             static_cast<juce::uint8> (std::lround (sum[2] / weight))));
        }
    return result;
}

struct Difference
{
    double mean = 0.0; ///< mean absolute channel difference, 0..255
    int worst = 0;     ///< largest channel difference
};

Difference difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    Difference d;
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const int delta : {std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                    std::abs (p.getBlue() - q.getBlue())})
            {
                sum += delta;
                d.worst = std::max (d.worst, delta);
            }
        }
    d.mean = sum / (3.0 * std::max (1, area.getWidth() * area.getHeight()));
    return d;
}

/** The bounding box of the pixels that differ by more than tolerance in any channel. */
juce::Rectangle<int> changedArea (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance ||
                std::abs (p.getBlue() - q.getBlue()) > tolerance)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                box = any ? box.getUnion (pixel) : pixel;
                any = true;
            }
        }
    return box;
}

class EditorPictures : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        makeShownEditor();
    }

    /** The whole editor at width w, as the window shows it. */
    juce::Image render (int w, const juce::String& name)
    {
        editor->setSize (w, juce::roundToInt (w * static_cast<double> (designHeight) / designWidth));
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        savePng (image, name);
        return image;
    }

    /** A mix heard for 95 s that fails Peaks (streaming), Low end, Tone and After streaming. */
    void publishFailingFigures()
    {
        auto& r = processor->report;
        r.seconds = r.heardSeconds = 95.4f;
        r.inputPeakDb = -4.0f;
        r.guardMaxDb = 1.2f;
        r.truePeakDb = -0.6f;
        r.lowCorrelation = 0.3f;
        r.lowSideDb = -9.0f;
        r.toneSeconds = 70.0f;
        r.tonePresDb = 6.0f;
        r.harshPerMinute = 2.0f;
        r.plrDb = 9.5f;
        r.streamedSeconds = 80.0f;
        r.streamedPeakDb = 0.3f;
        processor->learnState = mz48::learnLocked;
        processor->learnedTrimDb = -3.4f;
        peerOf (*editor).refreshPills();
    }
};

TEST_F (EditorPictures, RendersDifferOnlyByScale)
{
    for (const bool open : {false, true})
    {
        peerOf (*editor).setChecksOpen (open);
        const juce::String state (open ? "open" : "closed");
        const auto at760 = render (760, "editor-760-" + state);
        const auto at570 = render (570, "editor-570-" + state);
        const auto at1140 = render (1140, "editor-1140-" + state);
        ASSERT_EQ (at570.getHeight(), 345);
        ASSERT_EQ (at1140.getHeight(), 690);

        // Compared at a quarter of the design size, where anti-aliasing and hinting average out
        // but a widget a few pixels out of place does not.
        const auto small = boxScaled (at760, 190, 115);
        for (const auto* other : {&at570, &at1140})
        {
            const auto d = difference (small, boxScaled (*other, 190, 115), {0, 0, 190, 115});
            SCOPED_TRACE (state + " at " + juce::String (other->getWidth()));
            EXPECT_LT (d.mean, 1.5);
            EXPECT_LT (d.worst, 80);
        }
    }
}

TEST_F (EditorPictures, AWidgetOutOfPlaceIsNoticed)
{
    // The control for the test above: the same comparison sees a knob 6 design pixels off.
    const auto before = boxScaled (render (1140, "editor-1140-reference"), 190, 115);
    peerOf (*editor).finishKnob.setTopLeftPosition (peerOf (*editor).finishKnob.getX() + 6,
                                                    peerOf (*editor).finishKnob.getY());
    const auto after = boxScaled (render (760, "editor-760-knob-moved"), 190, 115);
    EXPECT_GT (difference (before, after, {0, 0, 190, 115}).worst, 120);
}

TEST_F (EditorPictures, OpeningTheChecksChangesOnlyTheRightHandSide)
{
    const auto closed = render (760, "editor-760-closed-before-open");
    peerOf (*editor).setChecksOpen (true);
    const auto open = render (760, "editor-760-open-again");
    const auto changed = changedArea (closed, open);
    EXPECT_GE (changed.getX(), 368 - 22) << changed.toString(); // the panel and its shadow
    EXPECT_GT (changed.getWidth(), 300);
    EXPECT_GT (difference (closed, open, {380, 90, 360, 320}).mean, 10.0);
}

TEST_F (EditorPictures, FailingChecksShowInThePillsAndThePanel)
{
    const auto fresh = render (760, "editor-760-fresh");
    publishFailingFigures();
    const auto failing = render (760, "editor-760-closed-failing");
    const auto changed = changedArea (fresh, failing);
    // Only the LEVEL and CHECKS pills change on the main panel.
    EXPECT_TRUE (juce::Rectangle<int> (270, 390, 328, 30).contains (changed)) << changed.toString();
    EXPECT_FALSE (changed.isEmpty());

    peerOf (*editor).setChecksOpen (true);
    const auto open = render (760, "editor-760-open-failing");
    render (570, "editor-570-open-failing");
    render (1140, "editor-1140-open-failing");

    // Hearing the low end: the pill lights and reads HEARING, the row says what is heard.
    processor->listenMode = mz48::listenLowEnd;
    peerOf (*editor).refreshReport();
    const auto hearing = render (760, "editor-760-open-hearing");
    const auto hearingChange = changedArea (open, hearing);
    EXPECT_TRUE (juce::Rectangle<int> (368 + 40, 148, 392 - 40, 54).contains (hearingChange))
        << hearingChange.toString();
    processor->listenMode = mz48::listenNormal;

    peerOf (*editor).setChecksOpen (false);
    publishFailingFigures();
    EXPECT_EQ (editor->getChecksPill().getText(), "STREAMING   2/6 OK");
    EXPECT_EQ (editor->getLevelPill().getText(), "LOCKED");
}

} // namespace
