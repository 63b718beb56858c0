/*
 * Checks the activity strip at two levels: first the pure functions that turn a level into a
 * number of lit cells and a point into a hit on the saturate segment, then the painted and clicked
 * widget. The widget tests set levels on a strip of fixed size, take a snapshot and sample single
 * pixels, so they depend on the strip's exact geometry. Mouse events are passed straight to the
 * strip's handlers, and the fixture counts the clicks that come back.
 */
#include "ui/ActivityStrip.h"
#include "UiTestSupport.h"
#include "ui/Palette.h"

namespace
{

TEST (ActivityStripLogic, LitCellCounts)
{
    // A level just above 0.005 already lights one cell, though 0.006 x 14 is only 0.08. Half cells
    // go to the even count: 0.25 x 14 = 3.5 gives 4, while 0.75 x 14 = 10.5 gives 10. Levels
    // outside 0..1 are held to 0 or 14 cells.
    const struct
    {
        float level;
        int lit;
    } cases[] = {
        {-0.5f, 0}, {0.0f, 0},   {0.005f, 0}, {0.006f, 1}, {0.05f, 1}, {0.25f, 4},
        {0.5f, 7},  {0.75f, 10}, {0.96f, 13}, {1.0f, 14},  {3.0f, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ (mz48ui::litCellCount (c.level), c.lit) << c.level;
}

// The left and top edges belong to the zone, the right and bottom edges do not.
TEST (ActivityStripLogic, SaturateZoneEdges)
{
    // The editor's strip: 712 x 50, saturate segment x 610..712.
    const struct
    {
        float x, y;
        bool inside;
    } cases[] = {
        {609.9f, 10.0f, false}, {610.0f, 10.0f, true}, {711.9f, 49.9f, true},  {712.0f, 10.0f, false},
        {650.0f, 50.0f, false}, {650.0f, 0.0f, true},  {650.0f, -0.1f, false}, {100.0f, 10.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (mz48ui::inSaturateZone ({c.x, c.y}, 712.0f, 50.0f), c.inside) << c.x << ", " << c.y;
}

class ActivityStripWidget : public uitest::WidgetTest
{
protected:
    mz48ui::ActivityStrip strip;
    int clicks = 0;

    void SetUp() override
    {
        // Six segments of 102 with five gaps of 20 make 712, the width that litCells and the
        // sampled pixels rely on.
        strip.setBounds (0, 0, 712, 50);
        strip.onSaturateClick = [this] { ++clicks; };
    }

    /** Cells of segment i whose centre pixel shows the opaque hot colour. */
    int litCells (const juce::Image& image, int segment)
    {
        // A segment has 7 of padding on each side and 13 gaps of 2 between its 14 cells, which
        // leaves 62 / 14, about 4.43, for a cell. The first centre is at 7 + 2.2, so pixel 9.
        const auto s = 102.0f, cw = (s - 14.0f - 26.0f) / 14.0f;
        int n = 0;
        for (int j = 0; j < 14; ++j)
        {
            const auto cx =
                static_cast<float> (segment) * (s + 20.0f) + 7.0f + static_cast<float> (j) * (cw + 2.0f) + cw / 2.0f;
            // The match is exact, so a dimmed cell counts as unlit.
            if (image.getPixelAt (static_cast<int> (cx), 35) == mz48ui::Palette::hot)
                ++n;
        }
        return n;
    }
};

TEST_F (ActivityStripWidget, BarsShowTheirLevels)
{
    strip.setStages ({0.5f, 0.25f, 0.0f, 1.0f, 0.006f}, true);
    strip.saturateLevel = 1.0f;
    auto image = snapshot (strip, "strip_active");
    EXPECT_EQ (litCells (image, 0), 7);
    EXPECT_EQ (litCells (image, 1), 4);
    EXPECT_EQ (litCells (image, 2), 0);
    EXPECT_EQ (litCells (image, 3), 14);
    EXPECT_EQ (litCells (image, 4), 1);
    EXPECT_EQ (litCells (image, 5), 0); // saturate off: its bar stays empty

    strip.saturateOn = true;
    image = snapshot (strip, "strip_saturate_on");
    EXPECT_EQ (litCells (image, 5), 14);
    // The saturate LED is lit only while saturate is on.
    EXPECT_TRUE (uitest::isReddish (image.getPixelAt (5 * 122 + 4, 7)));
}

TEST_F (ActivityStripWidget, InactiveStripDimsLitCellsOnly)
{
    strip.setStages ({1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, true);
    const auto active = snapshot (strip, "strip_bright");
    strip.setStages ({1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, false);
    const auto inactive = snapshot (strip, "strip_inactive");
    EXPECT_EQ (litCells (inactive, 0), 0);
    const juce::Point<int> litCell (9, 35), unlitCell (122 + 9, 35);
    // Pixel 9 is the centre of the first cell, and 122 is the step from one segment to the next.
    EXPECT_LT (inactive.getPixelAt (litCell.x, litCell.y).getRed(), active.getPixelAt (litCell.x, litCell.y).getRed());
    EXPECT_EQ (inactive.getPixelAt (unlitCell.x, unlitCell.y), active.getPixelAt (unlitCell.x, unlitCell.y));
    // Labels do not change.
    for (int x = 0; x < 712; ++x)
        for (int y = 0; y < 14; ++y)
            ASSERT_EQ (inactive.getPixelAt (x, y), active.getPixelAt (x, y));
}

TEST_F (ActivityStripWidget, ClickCountsWhereTheButtonIsReleased)
{
    const juce::Point<float> onStage (50.0f, 30.0f), onSaturate (650.0f, 30.0f);
    // The first point is the release and the second the press, so a press on a stage that ends on
    // saturate counts.
    strip.mouseUp (uitest::mouseEvent (strip, onSaturate, onStage));
    EXPECT_EQ (clicks, 1);
    strip.mouseUp (uitest::mouseEvent (strip, onStage, onSaturate));
    EXPECT_EQ (clicks, 1);
    // The right and bottom edges lie just outside the zone, as in the logic test.
    strip.mouseUp (uitest::mouseEvent (strip, {712.0f, 30.0f}, onSaturate));
    strip.mouseUp (uitest::mouseEvent (strip, {650.0f, 50.0f}, onSaturate));
    EXPECT_EQ (clicks, 1);
}

TEST_F (ActivityStripWidget, HoverFollowsTheSaturateSegment)
{
    strip.mouseMove (uitest::mouseEvent (strip, {650.0f, 10.0f}, {650.0f, 10.0f}, {}));
    EXPECT_TRUE (strip.saturateHover);
    strip.mouseMove (uitest::mouseEvent (strip, {300.0f, 10.0f}, {300.0f, 10.0f}, {}));
    EXPECT_FALSE (strip.saturateHover);
    strip.mouseMove (uitest::mouseEvent (strip, {650.0f, 10.0f}, {650.0f, 10.0f}, {}));
    // Hover is set again first, so that this shows the exit clearing it.
    strip.mouseExit (uitest::mouseEvent (strip, {800.0f, 10.0f}, {800.0f, 10.0f}, {}));
    EXPECT_FALSE (strip.saturateHover);
}

} // namespace
