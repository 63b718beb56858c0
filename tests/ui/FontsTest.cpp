/*
 * Checks the font set that the user interface shares: which face each weight picks, the metrics
 * and kerning of the embedded faces, the platform face that steps in for characters they lack, and
 * drawing from two threads. Outlines are compared with those of a face built straight from the
 * embedded data, so a wrong glyph shows up even if its width is right. The last tests follow the
 * set's lifetime through counts of sets created, sets alive and warm-ups started. They begin by
 * waiting until no set is alive, since a leftover one would be shared instead of replaced.
 */
#include "ui/Fonts.h"
#include "UiTestSupport.h"
#include "core/MZ48AudioProcessor.h"
#include "ui/SerialisedTypeface.h"

#include <NOLQBinaryData.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

/** Waits until no font set is alive (a finished warm-up thread lets go of its holder a moment
    after the state reaches 2). */
bool waitUntilNoFontSet()
{
    // 500 rounds of 10 ms give up after about five seconds, and the false result then fails the
    // calling test's ASSERT.
    for (int i = 0; i < 500; ++i)
    {
        if (mz48ui::fontSetCounts().alive == 0)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return false;
}

class FontFactories : public uitest::WidgetTest
{
};

/** The outline a typeface draws for the character at index of text, through the glyph number
    that its own glyph positions give that character. */
juce::Path outlineOf (juce::Typeface& typeface, const juce::String& text, int index = 0)
{
    // Glyph numbers differ between platforms, so they are asked from the typeface itself and never
    // worked out from the character code.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (text, glyphs, offsets);
    juce::Path outline;
    // With fewer glyphs than index asks for, the outline stays empty instead of the array being
    // read past its end.
    if (index < glyphs.size())
        typeface.getOutlineForGlyph (glyphs[index], outline);
    return outline;
}

TEST_F (FontFactories, WeightsPickTheirSlots)
{
    auto& set = mz48ui::fonts();
    // These compare pointers: medium and the value fonts are the same typeface objects as regular
    // and bold, not copies, so the set holds just two different faces in these five slots.
    EXPECT_EQ (set.medium, set.regular);
    EXPECT_EQ (set.valueRegular, set.regular);
    EXPECT_EQ (set.valueBold, set.bold);
    EXPECT_NE (set.regular, set.bold);

    EXPECT_EQ (mz48ui::font (12.0f, 0, 0.0f).getTypefacePtr(), set.regular);
    EXPECT_EQ (mz48ui::font (12.0f, 1, 0.0f).getTypefacePtr(), set.regular);
    // Every tested weight from 2 up is bold, including 9, for which there is no slot of its own.
    for (const auto weight : {2, 3, 9})
        EXPECT_EQ (mz48ui::font (12.0f, weight, 0.0f).getTypefacePtr(), set.bold) << weight;
    EXPECT_EQ (mz48ui::valueFont (14.0f, true, 0.0f).getTypefacePtr(), set.valueBold);
    EXPECT_EQ (mz48ui::valueFont (14.0f, false, 0.0f).getTypefacePtr(), set.valueRegular);

    const auto f = mz48ui::font (10.35f, 0, 0.06f);
    EXPECT_FLOAT_EQ (f.getHeight(), 10.35f);
    EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.06f);
}

TEST_F (FontFactories, HeadingIsBoldAtNominalSizeTimes1p18)
{
    const auto heading = mz48ui::headingFont (10.0f);
    // 10.0 * 1.18 = 11.8, at weight 2 with a tracking of 0.05.
    const auto direct = mz48ui::font (11.8f, 2, 0.05f);
    EXPECT_EQ (heading.getTypefacePtr(), direct.getTypefacePtr());
    EXPECT_FLOAT_EQ (heading.getHeight(), direct.getHeight());
    EXPECT_FLOAT_EQ (heading.getExtraKerningFactor(), direct.getExtraKerningFactor());
}

TEST_F (FontFactories, FacesAreTheDerivedFamilyWithItsMetrics)
{
    auto& set = mz48ui::fonts();
#if JUCE_WINDOWS
    // JUCE's Windows faces made from data take the full name and leave the style empty.
    EXPECT_EQ (set.regular->getName(), "NOLQ Panel Cn Regular");
    EXPECT_EQ (set.bold->getName(), "NOLQ Panel Cn Bold");
#else
    EXPECT_EQ (set.regular->getName(), "NOLQ Panel Cn");
    EXPECT_EQ (set.bold->getName(), "NOLQ Panel Cn");
    EXPECT_EQ (set.regular->getStyle(), "Regular");
    EXPECT_EQ (set.bold->getStyle(), "Bold");
#endif
    // JUCE scales glyphs by ascent + descent; the layout is tuned to these ratios.
    EXPECT_NEAR (set.regular->getAscent(), 1089.0f / (1089.0f + 282.0f), 1.0e-3f);
    // 1105 / 1412 is about 0.783 and the regular face's 1089 / 1371 about 0.794. The tolerance of
    // 0.001 is small enough to notice if the two faces were swapped.
    EXPECT_NEAR (set.bold->getAscent(), 1105.0f / (1105.0f + 307.0f), 1.0e-3f);
}

TEST_F (FontFactories, RegularAndBoldDrawDifferently)
{
    const auto draw = [] (const juce::Font& f)
    {
        // The image starts fully transparent, so the sum of all alpha values measures how much ink
        // the text laid down.
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (f);
        g.drawText ("FINISH 5.0", juce::Rectangle<float> (0.0f, 0.0f, 200.0f, 40.0f), juce::Justification::centredLeft,
                    false);
        int ink = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                ink += image.getPixelAt (x, y).getAlpha();
        return ink;
    };
    const auto regular = draw (mz48ui::font (20.0f, 0, 0.0f));
    const auto bold = draw (mz48ui::font (20.0f, 2, 0.0f));
    EXPECT_GT (regular, 0);
    // Bold must lay down over a fifth more ink. The multiplication comes first because 6 / 5 alone
    // would be 1 in whole numbers. A full image sums to 200 * 40 * 255 = 2,040,000, so six times
    // that still fits an int.
    EXPECT_GT (bold, regular * 6 / 5);
}

TEST_F (FontFactories, PairsAreKerned)
{
    auto& set = mz48ui::fonts();
    for (const auto& face : {set.regular, set.bold})
    {
        // Without kerning the pair would be exactly as wide as its two letters, so strictly
        // narrower proves the pair was pulled together.
        EXPECT_LT (face->getStringWidth ("AV"), face->getStringWidth ("A") + face->getStringWidth ("V"));
        EXPECT_LT (face->getStringWidth ("LT"), face->getStringWidth ("L") + face->getStringWidth ("T"));
    }
}

TEST_F (FontFactories, EveryUiCharacterHasAGlyphWithAnAdvance)
{
    auto& set = mz48ui::fonts();
    // Samples from each part of the set: a letter, the tilde, an accented letter, the en dash, the
    // ellipsis, the right arrow and the minus sign.
    for (const auto codepoint : {0x41, 0x7e, 0xe9, 0x2013, 0x2026, 0x2192, 0x2212})
    {
        const auto text = juce::String::charToString (static_cast<juce::juce_wchar> (codepoint));
        // A bare typeface measures at a height of 1, so 0.05 is a twentieth of the font height.
        EXPECT_GT (set.regular->getStringWidth (text), 0.05f) << codepoint;
        EXPECT_GT (set.bold->getStringWidth (text), 0.05f) << codepoint;
    }
}

TEST_F (FontFactories, CharactersOutsideTheFacesComeFromThePlatform)
{
    EXPECT_TRUE (mz48ui::panelFacesCover (0x2212));
    EXPECT_TRUE (mz48ui::panelFacesCover (0xe9));
    EXPECT_FALSE (mz48ui::panelFacesCover (0x2713));
    EXPECT_FALSE (mz48ui::panelFacesCover (0x25be));
    // 0x7f lies just past 0x7e, the last plain character the faces map, so this guards the end of
    // that range.
    EXPECT_FALSE (mz48ui::panelFacesCover (0x7f));

    // A check mark is drawn (by a platform face), not left as the faces' placeholder glyph.
    auto& set = mz48ui::fonts();
    const auto check = juce::String::charToString (static_cast<juce::juce_wchar> (0x2713));
    const auto platform = juce::Font (juce::Font::getDefaultSansSerifFontName(), "Regular", 10.0f).getTypefacePtr();
    // The comparison needs a platform face that can draw the mark. A machine without one skips the
    // rest of the test, the offsets below included.
    if (platform == nullptr || platform->getStringWidth (check) <= 0.0f)
        GTEST_SKIP() << "no platform face with a check mark";
    EXPECT_EQ (outlineOf (*set.regular, check).getBounds(), outlineOf (*platform, check).getBounds());
    // The widths simply add up where the text changes face, with no kerning between the two.
    EXPECT_NEAR (set.regular->getStringWidth ("A" + check),
                 set.regular->getStringWidth ("A") + platform->getStringWidth (check), 1.0e-4f);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    set.bold->getGlyphPositions ("A" + check + "B", glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 3);
    // There is one more offset than there are glyphs, because the last one marks the end of the
    // text.
    ASSERT_EQ (offsets.size(), 4);
    // Offsets that keep growing show that the character from the other face takes up its own room
    // and B starts after it.
    EXPECT_LT (offsets[1], offsets[2]);
    EXPECT_LT (offsets[2], offsets[3]);
}

/** Every character the embedded faces map: U+0020 to U+007E, U+00A0 to U+00FF, the dashes,
    the quotes, the bullet, the ellipsis, the right arrow and the minus sign. */
std::vector<juce::juce_wchar> facesCharacterSet()
{
    // 95 characters from the first range, 96 from the second and 10 listed ones make 201.
    std::vector<juce::juce_wchar> set;
    for (juce::juce_wchar c = 0x20; c <= 0x7e; ++c)
        set.push_back (c);
    for (juce::juce_wchar c = 0xa0; c <= 0xff; ++c)
        set.push_back (c);
    for (const juce::juce_wchar c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2026, 0x2192, 0x2212})
        set.push_back (c);
    return set;
}

// One embedded font file as a test parameter. The data pointer is borrowed from the binary data,
// and name ends up in the test's name.
struct EmbeddedFace
{
    const char* name;
    const char* data;
    int size;
    bool bold;
};

class EveryFaceCharacter : public uitest::WidgetTest, public ::testing::WithParamInterface<EmbeddedFace>
{
};

INSTANTIATE_TEST_SUITE_P (Faces, EveryFaceCharacter,
                          ::testing::Values (EmbeddedFace{"Regular", NOLQBinaryData::NOLQPanelCnRegular_ttf,
                                                          NOLQBinaryData::NOLQPanelCnRegular_ttfSize, false},
                                             EmbeddedFace{"Bold", NOLQBinaryData::NOLQPanelCnBold_ttf,
                                                          NOLQBinaryData::NOLQPanelCnBold_ttfSize, true}),
                          [] (const ::testing::TestParamInfo<EmbeddedFace>& face)
                          { return std::string (face.param.name); });

// Glyph numbers are character codes in JUCE's Linux faces but glyph indices in its Windows ones;
// either way each of these characters must come out of the embedded face, alone and inside text.
TEST_P (EveryFaceCharacter, IsDrawnFromTheEmbeddedFace)
{
    const auto& face = GetParam();
    auto& set = mz48ui::fonts();
    const auto& wrapped = face.bold ? set.bold : set.regular;
    // The reference: the same bytes loaded without the wrapper that adds the platform fallback.
    const auto embedded = juce::Typeface::createSystemTypefaceFor (face.data, static_cast<size_t> (face.size));
    ASSERT_NE (embedded, nullptr);

    int inked = 0;
    for (const auto c : facesCharacterSet())
    {
        EXPECT_TRUE (mz48ui::panelFacesCover (c)) << c;
        const auto text = juce::String::charToString (c);
        const auto expected = outlineOf (*embedded, text);
        // The path strings are compared, so every point of the outline has to match, not just its
        // bounds.
        EXPECT_EQ (outlineOf (*wrapped, text).toString(), expected.toString())
            << "U+" << juce::String::toHexString (static_cast<int> (c));
        // The check mark takes glyph 0 and the tested character glyph 1. Switching to the platform
        // face and back must not change which outline the character gets.
        EXPECT_EQ (outlineOf (*wrapped, juce::String::charToString (0x2713) + text, 1).toString(), expected.toString())
            << "U+" << juce::String::toHexString (static_cast<int> (c)) << " after a fallback character";
        // Two empty outlines also compare equal, so the characters with ink are counted to show
        // that the comparisons had something to compare.
        inked += expected.isEmpty() ? 0 : 1;
    }
    EXPECT_GT (inked, 180); // all but the spaces have ink
}

TEST_F (FontFactories, FacesCanBeDrawnFromTwoThreadsAtOnce)
{
    // The last character is the check mark, which the embedded faces lack, so both threads go
    // through the platform fallback as well.
    const auto text =
        juce::String ("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789") +
        juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 \xe2\x80\x93 \xe2\x88\x92 \xc3\xa9 \xe2\x9c\x93"));
    const auto drawMany = [&text]
    {
        juce::Image image (juce::Image::ARGB, 640, 48, true);
        for (int i = 0; i < 30; ++i)
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            // Heights run from 9.0 to 23.5, and i % 3 goes through the weights 0, 1 and 2, so both
            // faces are in use at many sizes.
            g.setFont (mz48ui::font (9.0f + static_cast<float> (i) * 0.5f, i % 3, 0.0f));
            g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, 640.0f, 48.0f), juce::Justification::centredLeft,
                        false);
        }
    };
    // Each run draws into its own image. The threads share only the text, which they just read,
    // and the fonts under test.
    std::thread other (drawMany);
    drawMany();
    // Has to come before the end of the test, since the other thread refers to the local text.
    other.join();
    SUCCEED();
}

TEST (FontSet, TwoProcessorsShareOneSetAndOneWarmUp)
{
    // With a set still alive the first processor would join it, and created would not go up.
    ASSERT_TRUE (waitUntilNoFontSet());
    const auto before = mz48ui::fontSetCounts();

    auto first = std::make_unique<MZ48AudioProcessor>();
    const auto afterFirst = mz48ui::fontSetCounts();
    EXPECT_EQ (afterFirst.created, before.created + 1);
    EXPECT_EQ (afterFirst.warmUps, before.warmUps + 1);
    // The constructor has already started the warm-up. It may be running or finished by now, so
    // only "not started" is ruled out.
    EXPECT_NE (mz48ui::fontWarmUpState.load(), 0);

    auto second = std::make_unique<MZ48AudioProcessor>();
    EXPECT_EQ (&first->getSharedFonts(), &second->getSharedFonts());
    EXPECT_EQ (mz48ui::fontSetCounts().created, afterFirst.created);
    EXPECT_EQ (mz48ui::fontSetCounts().warmUps, afterFirst.warmUps);

    // Dropping one of two holders leaves the set to the other. The last holder goes next.
    second.reset();
    first.reset(); // waits while the warm-up runs
    EXPECT_EQ (mz48ui::fontWarmUpState.load(), 2);
    EXPECT_EQ (mz48ui::backgroundPreloadStatus(), "not macOS");
}

TEST (FontSet, ProcessorAfterEveryHolderIsGoneStartsANewWarmUp)
{
    {
        // Makes sure a warm-up has run before the counts are taken, whichever tests ran earlier,
        // so the next processor is a real second start.
        const MZ48AudioProcessor processor;
    }
    ASSERT_TRUE (waitUntilNoFontSet());
    const auto before = mz48ui::fontSetCounts();

    {
        const MZ48AudioProcessor processor;
        EXPECT_EQ (mz48ui::fontSetCounts().created, before.created + 1);
        EXPECT_EQ (mz48ui::fontSetCounts().warmUps, before.warmUps + 1);
        // One set is alive although the warm-up may hold it too, because sets are counted, not
        // their holders.
        EXPECT_EQ (mz48ui::fontSetCounts().alive, 1);
    }
    // The state stays at finished after the processor is gone, even though the set itself is let
    // go.
    EXPECT_TRUE (mz48ui::fontsWarm());
    EXPECT_FALSE (mz48ui::fontWarmUpRunning());
    EXPECT_EQ (mz48ui::backgroundPreloadStatus(), "not macOS");
    EXPECT_TRUE (waitUntilNoFontSet());
}

} // namespace
