/*
 * Pins down the look-and-feel: where tooltips go and how they wrap, which shared typefaces are
 * handed out, and what the button face and the corner resizer paint. Placement is plain arithmetic
 * and needs no fixture, while the other tests use the fixture's look and fonts. The painting tests
 * draw straight into a transparent image, so any alpha found there comes from the call under test.
 */
#include "ui/Look.h"
#include "UiTestSupport.h"

namespace
{

TEST (TooltipPlacement, OpensRightBelowAndFlipsPastTheMiddle)
{
    const juce::Rectangle<int> area (0, 0, 760, 460);
    // The tip opens 12 px right of and 18 px below the pointer: 100 + 12 and 100 + 18.
    EXPECT_EQ (mz48ui::tooltipPlacement (100, 40, {100, 100}, area), juce::Rectangle<int> (112, 118, 100, 40));
    // Exactly on the middle still opens to the right; one pixel further it opens to the left.
    EXPECT_EQ (mz48ui::tooltipPlacement (100, 40, {380, 100}, area).getX(), 392);
    EXPECT_EQ (mz48ui::tooltipPlacement (100, 40, {381, 100}, area).getRight(), 381 - 12);
    // The middle of 460 is 230, so at 231 the tip sits above the pointer with a gap of 8.
    EXPECT_EQ (mz48ui::tooltipPlacement (100, 40, {100, 231}, area).getBottom(), 231 - 8);
    // Near an edge it is moved inside the area rather than clipped.
    EXPECT_EQ (mz48ui::tooltipPlacement (100, 40, {370, 450}, area), juce::Rectangle<int> (382, 402, 100, 40));
    // A tip wider than the area is narrowed to it; y is still 10 + 18.
    EXPECT_EQ (mz48ui::tooltipPlacement (800, 40, {10, 10}, area), juce::Rectangle<int> (0, 28, 760, 40));
    // 700 is past the middle, so x is 700 - 12 - 100 = 588. The height of 40 fills the area, which
    // forces y to 0.
    EXPECT_EQ (mz48ui::tooltipPlacement (100, 40, {700, 10}, {0, 0, 760, 40}), juce::Rectangle<int> (588, 0, 100, 40));
    EXPECT_EQ (mz48ui::tooltipPlacement (100, 40, {5, 5}, {0, 0, 90, 30}), juce::Rectangle<int> (0, 0, 90, 30));
}

class LookTest : public uitest::WidgetTest
{
};

TEST_F (LookTest, LongTooltipsWrapAtTheirWidth)
{
    const juce::String text (
        "What you're bouncing for. Streaming: a safety ceiling at -1 dBFS and streaming-ready checks. "
        "Mastering: headroom left for the mastering engineer, no clipping.");
    // The large area keeps the placement limits out of play, so the width comes from wrapping
    // alone.
    const auto bounds = look.getTooltipBounds (text, {10, 10}, {0, 0, 2000, 2000});
    EXPECT_LE (bounds.getWidth(), 300);
    EXPECT_GT (bounds.getWidth(), 200);
    EXPECT_GT (bounds.getHeight(), 2 * 13 + 14);

    const auto shortBounds = look.getTooltipBounds ("Finish", {10, 10}, {0, 0, 2000, 2000});
    EXPECT_LT (shortBounds.getWidth(), 100);
    EXPECT_LT (shortBounds.getHeight(), 40);
}

TEST_F (LookTest, FontsComeFromTheSharedSet)
{
    juce::TextButton button ("OK");
    // Comparing typeface pointers proves that the shared object itself is used, not a lookalike
    // font.
    EXPECT_EQ (look.getTextButtonFont (button, 30).getTypefacePtr(), sharedFonts->bold);
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 30).getHeight(), 14.16f);
    EXPECT_EQ (look.getAlertWindowMessageFont().getTypefacePtr(), sharedFonts->regular);
    EXPECT_EQ (look.getAlertWindowFont().getTypefacePtr(), sharedFonts->regular);
    EXPECT_EQ (look.getAlertWindowTitleFont().getTypefacePtr(), sharedFonts->bold);
}

TEST_F (LookTest, ButtonFaceIsThePillWithoutText)
{
    juce::TextButton button;
    button.setBounds (0, 0, 100, 30);
    juce::Image image (juce::Image::ARGB, 100, 30, true);
    juce::Graphics g (image);
    look.drawButtonBackground (g, button, juce::Colours::hotpink, false, false);
    EXPECT_EQ (image.getPixelAt (50, 15).getAlpha(), 255);
    EXPECT_LT (image.getPixelAt (50, 15).getRed(), 0x40); // the dark face, not the button's colour
}

TEST_F (LookTest, CornerResizerBrightensWhileHoveredOrDragged)
{
    const auto dots = [this] (bool over, bool dragging)
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        look.drawCornerResizer (g, 20, 20, over, dragging);
        int alpha = 0;
        // The strongest of three sample points stands for the grip's brightness.
        for (const auto corner : {juce::Point<int> (13, 13), juce::Point<int> (8, 13), juce::Point<int> (13, 8)})
            alpha = juce::jmax (alpha, static_cast<int> (image.getPixelAt (corner.x, corner.y).getAlpha()));
        return alpha;
    };
    const auto idle = dots (false, false);
    EXPECT_GT (idle, 0);
    EXPECT_GT (dots (true, false), idle);
    EXPECT_EQ (dots (false, true), dots (true, false)); // dragging keeps it bright off the corner
}

} // namespace
