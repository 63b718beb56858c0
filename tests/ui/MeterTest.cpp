/*
 * Covers the level meter from its arithmetic up to its pixels and mouse handling. A peak is turned
 * into dB, dB into a fill from 0 to 1, and the fill into 32 lit or dark cells, with a falling
 * display and two hold times on top. The trim tests first check the drag and wheel steps as plain
 * functions, then send mouse events to a meter whose attachment writes to a test host. Time in the
 * ballistics test is counted in calls to setLevel, so the number of calls matters.
 */
#include "ui/Meter.h"
#include "UiTestSupport.h"
#include "ui/Palette.h"

#include <cmath>
#include <limits>

namespace
{

TEST (MeterScale, LevelOfAPeak)
{
    // Zero, negative, infinite and NaN peaks, and those up to 1e-6, read as -120. Just above that
    // the result is held at -100, although 20 * log10 (2e-6) would be about -114.
    const struct
    {
        float peak;
        float dB;
    } cases[] = {
        {0.0f, -120.0f},
        {1.0e-6f, -120.0f},
        {2.0e-6f, -100.0f},
        {1.0f, 0.0f},
        {0.5f, -6.0206f},
        {2.0f, 6.0206f},
        {-0.5f, -120.0f},
        {std::numeric_limits<float>::infinity(), -120.0f},
        {std::numeric_limits<float>::quiet_NaN(), -120.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (mz48ui::meterLevelDb (c.peak), c.dB, 1.0e-3f) << c.peak;
}

TEST (MeterScale, TwoSlopeFillAndItsInverse)
{
    // The scale has two slopes: -36 to -12 dB covers the first 0.4 at 1/60 per dB, and -12 to 0 dB
    // the other 0.6 at 0.05 per dB. So -6 dB gives 0.4 + 6 * 0.05 = 0.7. Levels outside are
    // clamped.
    const struct
    {
        float dB;
        float fill;
    } cases[] = {
        {-60.0f, 0.0f}, {-36.0f, 0.0f}, {-24.0f, 0.2f}, {-12.0f, 0.4f}, {-6.0f, 0.7f}, {0.0f, 1.0f}, {3.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (mz48ui::levelToFill (c.dB), c.fill, 1.0e-6f) << c.dB;
    // The round trip starts from the fill because clamped levels, such as -60 and -36 dB, share
    // one fill and cannot be recovered.
    for (float fill = 0.0f; fill <= 1.0f; fill += 0.05f)
        EXPECT_NEAR (mz48ui::levelToFill (mz48ui::fillToLevel (fill)), fill, 1.0e-5f) << fill;
}

TEST (MeterBallistics, FallsAndHoldsAfterAPeak)
{
    mz48ui::Meter meter (true);
    meter.setLevel (std::pow (10.0f, -1.0f / 20.0f)); // -1 dB
    EXPECT_NEAR (meter.getDisplay(), -1.0f, 1.0e-4f);
    // -1 dB fills 0.95 of the scale, and 0.95 * 32 = 30.4 lands in cell 30.
    EXPECT_TRUE (mz48ui::meterCellLit (30, -120.0f, meter.getPeakHold()));
    EXPECT_FALSE (mz48ui::meterCellLit (31, -120.0f, meter.getPeakHold()));

    // While the display drops by 1.2 dB a tick, the held peak stays put for 44 silent ticks.
    for (int tick = 1; tick <= 44; ++tick)
    {
        meter.setLevel (0.0f);
        EXPECT_NEAR (meter.getDisplay(), -1.0f - 1.2f * static_cast<float> (tick), 1.0e-3f) << tick;
        ASSERT_TRUE (mz48ui::meterCellLit (30, -120.0f, meter.getPeakHold())) << tick;
    }
    // Silent tick 45 ends the short hold, which falls straight to the floor instead of sliding
    // down.
    meter.setLevel (0.0f);
    EXPECT_FALSE (mz48ui::meterCellLit (30, -120.0f, meter.getPeakHold()));
    EXPECT_FLOAT_EQ (meter.getPeakHold(), -120.0f);

    // The long hold keeps the IN meter's HOT warning (above the -3 dB mark) for 119 more ticks.
    for (int tick = 46; tick <= 119; ++tick)
        meter.setLevel (0.0f);
    EXPECT_GT (meter.longHold, meter.mark);
    // This is silent tick 120, the one that ends the long hold.
    meter.setLevel (0.0f);
    EXPECT_FLOAT_EQ (meter.longHold, -120.0f);
}

TEST (MeterBallistics, InfinitePeakCountsAsSilence)
{
    mz48ui::Meter meter (false);
    // Taken as a real level, infinity would stay on the display for good, since subtracting the
    // fall leaves it infinite.
    meter.setLevel (std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (meter.getDisplay(), -120.0f);
    EXPECT_FLOAT_EQ (meter.getPeakHold(), -120.0f);
    meter.setLevel (0.1f);
    EXPECT_NEAR (meter.getDisplay(), -20.0f, 1.0e-3f);
}

TEST (MeterCells, BottomCellIsNeverThePeakCell)
{
    // -35 dB fills 1/60 of the scale, which is about half of cell 0, yet the held peak does not
    // light it.
    EXPECT_FALSE (mz48ui::meterCellLit (0, -120.0f, -35.0f));
    EXPECT_FALSE (mz48ui::meterCellLit (0, -120.0f, -36.0f));
    EXPECT_TRUE (mz48ui::meterCellLit (31, 0.0f, -120.0f));
    EXPECT_TRUE (mz48ui::meterCellLit (31, 6.0f, -120.0f));
    for (int i = 0; i < 32; ++i)
        EXPECT_FALSE (mz48ui::meterCellLit (i, -120.0f, -36.0f)) << i;
}

TEST (MeterTrim, DragAndWheelSteps)
{
    // A coarse drag moves 0.1 dB per pixel and a fine one 0.02, with up being negative. Results
    // stay within -12 to 0.
    EXPECT_FLOAT_EQ (mz48ui::dragTrimValue (-6.0f, -30, false), -3.0f);
    EXPECT_FLOAT_EQ (mz48ui::dragTrimValue (-6.0f, -30, true), -5.4f);
    EXPECT_FLOAT_EQ (mz48ui::dragTrimValue (-6.0f, 30, false), -9.0f);
    EXPECT_FLOAT_EQ (mz48ui::dragTrimValue (-1.0f, -500, false), 0.0f);
    EXPECT_FLOAT_EQ (mz48ui::dragTrimValue (-1.0f, 500, false), -12.0f);
    // Fine drags snap to tenths: one pixel up gives -5.98, which must come back as -6.0.
    for (int dy = -40; dy <= 40; ++dy)
    {
        const auto v = mz48ui::dragTrimValue (-6.0f, dy, true);
        EXPECT_NEAR (v * 10.0f, std::round (v * 10.0f), 1.0e-4f) << dy;
    }
    EXPECT_FLOAT_EQ (mz48ui::wheelTrimValue (-11.8f, -1.0f), -12.0f);
    // Only the sign of the wheel movement counts: 0.2 still makes a whole step of 0.5 dB, and zero
    // makes none.
    EXPECT_FLOAT_EQ (mz48ui::wheelTrimValue (-3.0f, 0.2f), -2.5f);
    EXPECT_FLOAT_EQ (mz48ui::wheelTrimValue (-0.2f, 0.2f), 0.0f);
    EXPECT_FLOAT_EQ (mz48ui::wheelTrimValue (-3.0f, 0.0f), -3.0f);
}

class MeterWidget : public uitest::WidgetTest
{
protected:
    testsupport::ParameterHost host;
    // Declared after the host, so the meter and the attachment it owns go first, while the
    // parameter still exists.
    mz48ui::Meter in{true};

    void SetUp() override
    {
        in.setBounds (0, 0, 92, 250);
        in.attachment = std::make_unique<juce::ParameterAttachment> (
            host.parameter (paramId::inTrim),
            [this] (float v)
            {
                in.value = v;
                in.readout = juce::String (v, 1) + " dB";
            },
            nullptr);
        // Brings value and readout in line with the parameter before a test reads them.
        in.attachment->sendInitialUpdate();
    }

    /** The centre pixel of cell i (0 at the bottom) of a 92 x 250 meter. */
    static juce::Point<int> cellCentre (bool draggable, int i)
    {
        // The 31 gaps of 1.5 px take 46.5 of the 176 px, leaving about 4.05 px per cell. Cell 0 is
        // centred near y 208 and cell 31 near y 36.
        const auto x0 = draggable ? 62.0f : 18.0f, bottom = 34.0f + 176.0f, c = (176.0f - 46.5f) / 32.0f;
        const auto top = bottom - static_cast<float> (i + 1) * c - static_cast<float> (i) * 1.5f;
        return {static_cast<int> (x0 + 6.0f), static_cast<int> (top + c / 2.0f)};
    }
};

TEST_F (MeterWidget, DragUpRaisesTheTrimInOneGesture)
{
    host.setPlain (paramId::inTrim, -6.0f);
    ASSERT_FLOAT_EQ (in.value, -6.0f);
    const juce::Point<float> down (60.0f, 120.0f);

    in.mouseDown (uitest::mouseEvent (in, down, down));
    for (int dy = 1; dy <= 30; ++dy)
        in.mouseDrag (uitest::mouseEvent (in, down.translated (0.0f, static_cast<float> (-dy)), down));
    in.mouseUp (uitest::mouseEvent (in, down.translated (0.0f, -30.0f), down));

    EXPECT_NEAR (host.plainValue (paramId::inTrim), -3.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (in.value, host.plainValue (paramId::inTrim));
    EXPECT_EQ (host.gesturesBegun, 1);
    EXPECT_EQ (host.gesturesEnded, 1);

    // The double click sets 0 dB as a complete gesture of its own, so both counts go up by one.
    in.mouseDoubleClick (uitest::mouseEvent (in, down, down, {}, 2));
    EXPECT_FLOAT_EQ (host.plainValue (paramId::inTrim), 0.0f);
    EXPECT_EQ (host.gesturesBegun, 2);
    EXPECT_EQ (host.gesturesEnded, 2);
}

TEST_F (MeterWidget, MeterWithoutAttachmentIgnoresTheMouse)
{
    mz48ui::Meter out (false);
    out.setBounds (0, 0, 92, 250);
    const juce::Point<float> down (30.0f, 100.0f);
    // With a null attachment these events must neither crash nor reach a parameter.
    out.mouseDown (uitest::mouseEvent (out, down, down));
    out.mouseDrag (uitest::mouseEvent (out, down.translated (0.0f, -40.0f), down));
    out.mouseUp (uitest::mouseEvent (out, down.translated (0.0f, -40.0f), down));
    out.mouseWheelMove (uitest::mouseEvent (out, down, down), juce::MouseWheelDetails{0.0f, 1.0f, false, false, false});
    EXPECT_EQ (host.gesturesBegun, 0);
    EXPECT_EQ (host.valueChanges, 0);
}

TEST_F (MeterWidget, FullPeakLightsEveryCellAndSilenceNone)
{
    in.setLookAndFeel (&look);
    in.setLevel (1.0f);
    const auto full = snapshot (in, "meter_in_full");
    for (int i = 0; i < 32; ++i)
    {
        const auto p = cellCentre (true, i);
        EXPECT_EQ (full.getPixelAt (p.x, p.y).getAlpha(), 255) << i;
    }
    // The top cells are hot, the bottom ones the plain meter colour.
    const auto top = cellCentre (true, 31), bottomCell = cellCentre (true, 0);
    EXPECT_EQ (full.getPixelAt (top.x, top.y), mz48ui::Palette::hot);
    EXPECT_EQ (full.getPixelAt (bottomCell.x, bottomCell.y), mz48ui::Palette::meterOk);

    // A second meter is needed: the first would still show its held peak in the top cell after one
    // silent level.
    mz48ui::Meter silent (true);
    silent.setBounds (0, 0, 92, 250);
    silent.setLookAndFeel (&look);
    silent.setLevel (0.0f);
    const auto dark = snapshot (silent, "meter_in_silent");
    for (int i = 0; i < 32; ++i)
    {
        const auto p = cellCentre (true, i);
        EXPECT_NE (dark.getPixelAt (p.x, p.y), full.getPixelAt (p.x, p.y)) << i;
    }
    silent.setLookAndFeel (nullptr);
    in.setLookAndFeel (nullptr);
}

} // namespace
