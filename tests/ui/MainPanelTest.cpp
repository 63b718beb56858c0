// The main panel's fixed face: what it draws follows the widgets it labels, and its texts fit.

#include "EditorTestSupport.h"
#include "ui/Fonts.h"
#include "ui/Logo.h"

namespace
{

class MainPanel : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        makeShownEditor();
    }

    juce::Image face()
    {
        return peerOf (*editor).content.createComponentSnapshot (peerOf (*editor).content.getLocalBounds(), true, 1.0f);
    }

    /** The x range of the pixels that differ between two images in the rows y0..y1. */
    static juce::Range<int> changedColumns (const juce::Image& a, const juce::Image& b, int y0, int y1)
    {
        int left = a.getWidth(), right = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                }
        return right < left ? juce::Range<int>() : juce::Range<int> (left, right + 1);
    }
};

TEST_F (MainPanel, SectionRulesFollowTheirPills)
{
    const auto before = face();
    peerOf (*editor).levelPill.setTopLeftPosition (240, 390);
    const auto after = face();

    // The rule moved with the pill: the change spans the old and the new place, and nothing else in its band.
    const auto rule = changedColumns (before, after, 374, 386);
    EXPECT_GE (rule.getStart(), 238);
    EXPECT_LE (rule.getEnd(), 400);
    EXPECT_GT (rule.getLength(), 140);
    EXPECT_TRUE (changedColumns (before, after, 360, 374).isEmpty());
    EXPECT_TRUE (changedColumns (before, after, 0, 360).isEmpty());
}

TEST_F (MainPanel, CaptionsFollowTheKnobs)
{
    const auto before = face();
    peerOf (*editor).balanceKnob.setTopLeftPosition (418, 98);
    const auto after = face();
    // "WEIGHT  /  SHINE" sits 22 px over the knob, which now starts 10 px lower.
    EXPECT_FALSE (changedColumns (before, after, 66, 76).isEmpty());
    EXPECT_TRUE (changedColumns (before, after, 0, 60).isEmpty());
}

TEST_F (MainPanel, TheLogoFillsItsSquare)
{
    const juce::SharedResourcePointer<qzk::Logo> logo;
    ASSERT_NE (logo->drawable, nullptr);
    const auto image = face();
    int light = 0;
    for (int y = 380; y < 428; ++y)
        for (int x = 22; x < 70; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                ++light;
    EXPECT_GT (light, 150);
}

TEST_F (MainPanel, TextsFitTheirBoxes)
{
    struct Case
    {
        const char* text;
        float height;
        int weight;
        float tracking;
        float width;
    };
    const Case table[]{
        {"FINISH", 17.7f, 2, 0.04f, 160.0f},
        {"WEIGHT  /  SHINE", 14.75f, 2, 0.04f, 180.0f},
        {"0", 10.35f, 0, 0.06f, 16.0f},
        {"10", 10.35f, 0, 0.06f, 16.0f},
        {"WEIGHT", 10.35f, 0, 0.06f, 50.0f},
        {"SHINE", 10.35f, 0, 0.06f, 50.0f},
        {"SORVALIN", 31.0f, 2, 0.02f, 200.0f},
        {"NOLQ AUDIO      MADE IN THE UK      V1.0.20", 9.775f, 0, 0.06f, 230.0f},
    };
    for (const auto& c : table)
        EXPECT_LE (mz48ui::textWidth (mz48ui::font (c.height, c.weight, c.tracking), c.text), c.width) << c.text;

    // The faces are the embedded ones, not a platform font.
    EXPECT_EQ (mz48ui::font (31.0f, 2, 0.02f).getTypefacePtr(), editor->getSharedFonts().bold);
    EXPECT_EQ (mz48ui::font (9.775f, 0, 0.06f).getTypefacePtr(), editor->getSharedFonts().regular);
}

} // namespace
