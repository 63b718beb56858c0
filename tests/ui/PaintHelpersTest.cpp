/*
 * Checks the shared drawing helpers: number texts, label fitting, the grain texture, LEDs,
 * segments, section rules and pills. Text and texture are compared with exact expected values. The
 * painters draw into small images whose pixels are then counted or sampled, and the fixtures'
 * helper methods keep size and position fixed so that only the argument under test changes.
 */
#include "ui/PaintHelpers.h"
#include "UiTestSupport.h"
#include "ui/Palette.h"

#include <vector>

namespace
{
// Built from its code point, so the expected texts do not depend on the encoding of the source
// file.
const juce::String minus = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

TEST (DecimalText, OneDecimalWithTypographicMinus)
{
    // The sign follows the value and not the rounded digits: -0.04 keeps its minus before 0.0.
    // Large numbers get no thousands separator.
    const struct
    {
        float value;
        juce::String text;
    } cases[] = {
        {2.0f, "2.0"},    {-3.26f, minus + "3.3"}, {-0.04f, minus + "0.0"},  {0.04f, "0.0"},
        {12.34f, "12.3"}, {12.36f, "12.4"},        {-12.0f, minus + "12.0"}, {1234.56f, "1234.6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (mz48ui::decimalText (c.value), c.text) << c.value;
}

TEST (WithTypographicMinus, ReplacesEveryHyphen)
{
    // The replacement is purely textual, so a hyphen inside a word changes too, while a minus
    // already in place is left alone.
    EXPECT_EQ (mz48ui::withTypographicMinus ("no hyphen here"), "no hyphen here");
    EXPECT_EQ (mz48ui::withTypographicMinus ("-1 to -2"), minus + "1 to " + minus + "2");
    EXPECT_EQ (mz48ui::withTypographicMinus ("DE-HARSH"), "DE" + minus + "HARSH");
    EXPECT_EQ (mz48ui::withTypographicMinus (minus + "3"), minus + "3");
    EXPECT_EQ (mz48ui::minusSign().toUTF8().sizeInBytes(), 4u); // three bytes and the terminator
}

class LabelFit : public uitest::WidgetTest
{
};

TEST_F (LabelFit, ShrinksInSmallStepsUntilItFits)
{
    const juce::String label ("MASTERING");
    const auto start = mz48ui::fitLabelFont (label, 10.0f, 1000.0f, 0.0f);
    // The font height is 1.18 times the requested size, so 10 gives 11.8 when there is room.
    EXPECT_FLOAT_EQ (start.getHeight(), 11.8f);

    const auto startWidth = mz48ui::textWidth (start, label);
    // Asking for 90 % of the natural width forces at least one shrinking step.
    const auto fitted = mz48ui::fitLabelFont (label, 10.0f, startWidth * 0.9f, 0.0f);
    EXPECT_LE (mz48ui::textWidth (fitted, label), startWidth * 0.9f);
    EXPECT_LT (fitted.getHeight(), 11.8f);
    // One step less would not have fitted: the loop stops at the first height that does.
    const auto previous =
        mz48ui::fitLabelFont (label, 10.0f, startWidth * 0.9f, 0.0f).withHeight (fitted.getHeight() + 0.59f);
    // A step is 0.5 of size, or 0.5 * 1.18 = 0.59 px of height.
    EXPECT_GT (mz48ui::textWidth (previous, label), startWidth * 0.9f);
}

TEST_F (LabelFit, EndsAtEightPixelsOnHugeLabels)
{
    // A label of 32000 characters cannot fit in 20 px at a readable size, so only the lower limit
    // can end the loop.
    const auto huge = juce::String::repeatedString ("OVERSIZED LABEL ", 2000);
    for (const auto size : {9.5f, 10.0f, 14.0f, 40.0f})
    {
        const auto f = mz48ui::fitLabelFont (huge, size, 20.0f, 10.0f);
        // The loop stops at the first height not above 8, so the result lies less than one step
        // below it. From size 9.5: 11.21, then down by 0.59 to 8.26 and finally 7.67.
        EXPECT_LE (f.getHeight(), 8.0f) << size;
        EXPECT_GT (f.getHeight(), 8.0f - 0.6f) << size;
    }
    // A label that already fits is never grown.
    EXPECT_FLOAT_EQ (mz48ui::fitLabelFont ("A", 5.0f, 1000.0f, 0.0f).getHeight(), 5.9f);
}

TEST (GrainTexture, IsOneFixedImage)
{
    const auto& a = mz48ui::grainTexture();
    const auto& b = mz48ui::grainTexture();
    // Equal addresses show that the image is built once and then shared.
    EXPECT_EQ (&a, &b);
    ASSERT_EQ (a.getWidth(), 128);
    ASSERT_EQ (a.getHeight(), 128);

    // Rebuild the first pixels from the fixed seed: the image is the same in every run.
    juce::Random random (0x4E4F4C51);
    // This works only while the texture takes one random number per pixel, starting at the left of
    // the top row. An extra draw or another order would shift every value after it.
    for (int x = 0; x < 16; ++x)
    {
        const auto r = random.nextFloat();
        const auto expected = r < 0.5f ? mz48ui::Palette::black.withAlpha (r * 0.12f)
                                       : mz48ui::Palette::white.withAlpha ((r - 0.5f) * 0.05f);
        EXPECT_EQ (a.getPixelAt (x, 0).getAlpha(), expected.getAlpha()) << x;
        // The darkest grain has an alpha of 0.5 * 0.12 = 0.06, which is 15.3 of 255.
        EXPECT_LE (a.getPixelAt (x, 0).getAlpha(), 15);
    }
}

class LedPainting : public uitest::WidgetTest
{
protected:
    juce::Image led (bool on, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (image);
        // An opaque background makes a halo visible as a change of colour, since alpha is 255
        // everywhere.
        g.fillAll (juce::Colour (0xff202020));
        mz48ui::paintLed (g, {15.0f, 15.0f}, on, colour, 8.0f);
        return image;
    }
};

TEST_F (LedPainting, UnlitIsOneDarkCircleWhateverTheColour)
{
    // Two different colours must give identical images, which shows that the unlit state ignores
    // the colour.
    const auto red = led (false, mz48ui::Palette::alert);
    const auto green = led (false, mz48ui::Palette::ok);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (red.getPixelAt (x, y), green.getPixelAt (x, y));

    EXPECT_EQ (red.getPixelAt (15, 15), juce::Colour (0xff3a2a28));
    // Nothing outside the circle of diameter 8: no halo.
    EXPECT_EQ (red.getPixelAt (15, 15 - 6), juce::Colour (0xff202020));
}

TEST_F (LedPainting, TransparentColourKeepsItsHalosOnly)
{
    // Zero alpha hides the core, but the halos set their own alpha on the same red, so they
    // remain.
    const auto clear = led (true, mz48ui::Palette::alert.withAlpha (0.0f));
    const auto lit = led (true, mz48ui::Palette::alert);
    // The halo ring (between diameters 8 and 16) shows in both.
    EXPECT_TRUE (uitest::isReddish (lit.getPixelAt (15, 15)));
    // 6 px from the centre is outside the core's radius of 4 and inside the outer halo's radius of
    // 8.
    EXPECT_GT (clear.getPixelAt (15, 15 - 6).getRed(), juce::Colour (0xff202020).getRed());
    EXPECT_EQ (clear.getPixelAt (15, 15 - 6), lit.getPixelAt (15, 15 - 6));
    // The core is gone; only the halos' red remains there.
    EXPECT_FALSE (uitest::isReddish (clear.getPixelAt (16, 17)));
}

class SegmentPainting : public uitest::WidgetTest
{
protected:
    juce::Image segments (int height, std::function<bool (int)> selected, int hover)
    {
        juce::Image image (juce::Image::ARGB, 240, height, true);
        juce::Graphics g (image);
        mz48ui::paintSegments (g, {0.0f, 0.0f, 240.0f, static_cast<float> (height)}, {"STREAMING", "MASTERING"},
                               selected, hover, 10.0f);
        return image;
    }
};

TEST_F (SegmentPainting, AsksEachSegmentOnceInOrder)
{
    // Recording the calls shows that the painter keeps each answer instead of asking again for
    // face, text and LED.
    std::vector<int> asked;
    segments (
        30,
        [&] (int i)
        {
            asked.push_back (i);
            return i == 1;
        },
        -1);
    EXPECT_EQ (asked, (std::vector<int>{0, 1}));
}

TEST_F (SegmentPainting, CompactSelectorHasNoLeds)
{
    // Both selectors have the same segment selected, so the height of 16 against 30 is what
    // removes the LED.
    const auto compact = segments (
        16, [] (int i) { return i == 0; }, -1);
    EXPECT_EQ (uitest::countPixels (compact, compact.getBounds(), uitest::isReddish), 0);
    const auto full = segments (
        30, [] (int i) { return i == 0; }, -1);
    EXPECT_GT (uitest::countPixels (full, full.getBounds(), uitest::isReddish), 0);
}

TEST_F (SegmentPainting, EmptyListDrawsNothing)
{
    juce::Image image (juce::Image::ARGB, 50, 30, true);
    juce::Graphics g (image);
    // The callback says yes to any index, so a stray segment or an empty frame would leave visible
    // pixels.
    mz48ui::paintSegments (
        g, {0.0f, 0.0f, 50.0f, 30.0f}, {}, [] (int) { return true; }, -1, 10.0f);
    EXPECT_EQ (uitest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
}

TEST_F (SegmentPainting, SectionRuleAtAlphaZeroIsInvisible)
{
    juce::Image image (juce::Image::ARGB, 128, 12, true);
    juce::Graphics g (image);
    // The invisible rule has to come first: the second call draws on the same image, and its
    // pixels would spoil the zero count.
    mz48ui::paintSectionRule (g, {0.0f, 0.0f, 128.0f, 12.0f}, "LEVEL", 0.0f);
    EXPECT_EQ (uitest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
    mz48ui::paintSectionRule (g, {0.0f, 0.0f, 128.0f, 12.0f}, "LEVEL", 1.0f);
    EXPECT_GT (uitest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
}

TEST_F (SegmentPainting, EmptyPillStillDrawsItsFace)
{
    juce::Image image (juce::Image::ARGB, 100, 30, true);
    juce::Graphics g (image);
    mz48ui::paintPill (g, {0.0f, 0.0f, 100.0f, 30.0f}, {}, false, false, false, false, 9.5f, mz48ui::Palette::alert);
    EXPECT_EQ (image.getPixelAt (50, 15).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (50, 28).getAlpha(), 255); // the shadow below the face
}

} // namespace
