/*
 * Checks a two-way selector and a status pill at two levels. The plain functions for hit testing,
 * LED state and LED colour are called with bare numbers, then the widgets are driven by calling
 * their mouse handlers and setters directly and by reading pixels from snapshots. The selector
 * tests run both ways through a parameter host: a click must reach the parameter as a gesture, and
 * a parameter change must reach the selector. GoogleTest builds a new fixture for each test, so
 * the counters start at zero.
 */
#include "UiTestSupport.h"
#include "ui/BounceSelector.h"
#include "ui/Palette.h"
#include "ui/StatusPill.h"

namespace
{

TEST (SelectorLogic, RightItemStartsAtHalfTheWidthRoundedDown)
{
    // An odd width gives the spare pixel to the right half: 247 / 2 rounds down to 123, so x = 122
    // is the last pixel of item 0 and x = 123 the first of item 1.
    EXPECT_EQ (mz48ui::selectorIndexAt (122, 247), 0);
    EXPECT_EQ (mz48ui::selectorIndexAt (123, 247), 1);
    EXPECT_EQ (mz48ui::selectorIndexAt (0, 248), 0);
    EXPECT_EQ (mz48ui::selectorIndexAt (124, 248), 1);
}

TEST (PillLogic, HitTestExcludesTheRightAndBottomEdges)
{
    // Valid positions run from 0 to 127 across and from 0 to 29 down.
    EXPECT_TRUE (mz48ui::pillContains (0, 0, 128, 30));
    EXPECT_TRUE (mz48ui::pillContains (127, 29, 128, 30));
    EXPECT_FALSE (mz48ui::pillContains (128, 10, 128, 30));
    EXPECT_FALSE (mz48ui::pillContains (10, 30, 128, 30));
    EXPECT_FALSE (mz48ui::pillContains (-1, 10, 128, 30));
}

TEST (PillLogic, LedAlpha)
{
    using mz48ui::Palette;
    EXPECT_FALSE (mz48ui::pillLedLit (Palette::idle));
    // The same colour counts as lit or unlit depending on its alpha.
    EXPECT_FALSE (mz48ui::pillLedLit (Palette::ok.withAlpha (0.0f)));
    EXPECT_FALSE (mz48ui::pillLedLit (Palette::transparent));
    EXPECT_TRUE (mz48ui::pillLedLit (Palette::ok));

    const auto halfPi = juce::MathConstants<float>::halfPi;
    // The last argument is the pulse phase, and -halfPi gives the dim end: 255 * 0.45 = 114.75,
    // which rounds to 115. Without pulsing the phase has no effect.
    EXPECT_EQ (mz48ui::pillLedColour (Palette::amber, true, -halfPi).getAlpha(), 115);
    EXPECT_EQ (mz48ui::pillLedColour (Palette::amber, true, halfPi).getAlpha(), 255);
    EXPECT_EQ (mz48ui::pillLedColour (Palette::amber, false, -halfPi).getAlpha(), 255);
    // The pulse scales the alpha the colour already has: 100 * 0.45 = 45.
    EXPECT_EQ (
        mz48ui::pillLedColour (Palette::amber.withAlpha (static_cast<juce::uint8> (100)), true, -halfPi).getAlpha(),
        45);
    EXPECT_EQ (mz48ui::pillLedColour (Palette::idle, true, halfPi), Palette::alert);
}

class SelectorWidget : public uitest::WidgetTest
{
protected:
    testsupport::ParameterHost host;
    // Must stay declared after host, whose parameter it is built from.
    mz48ui::BounceSelector selector{host.parameter (paramId::bounceFor)};
    int changes = 0;

    void SetUp() override
    {
        selector.setBounds (0, 0, 247, 30);
        selector.onChange = [this] { ++changes; };
    }
};

TEST_F (SelectorWidget, ClickOnTheOtherHalfIsOneGesture)
{
    ASSERT_EQ (selector.getSelection(), 0);
    // x = 40 lies in the half that is already selected, so neither a gesture nor a callback may
    // result.
    selector.mouseDown (uitest::mouseEvent (selector, {40.0f, 15.0f}, {40.0f, 15.0f}));
    EXPECT_EQ (host.gesturesBegun, 0);
    EXPECT_EQ (changes, 0);

    selector.mouseDown (uitest::mouseEvent (selector, {123.0f, 15.0f}, {123.0f, 15.0f}));
    EXPECT_EQ (selector.getSelection(), 1);
    EXPECT_EQ (host.plainValue (paramId::bounceFor), 1.0f);
    EXPECT_EQ (host.gesturesBegun, 1);
    EXPECT_EQ (host.gesturesEnded, 1);
    EXPECT_EQ (changes, 1);
}

TEST_F (SelectorWidget, FollowsChangesMadeElsewhere)
{
    host.setPlain (paramId::bounceFor, 1.0f);
    EXPECT_EQ (selector.getSelection(), 1);
    // onChange also fires for changes that don't come from a click, but no gesture is opened for
    // them.
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (host.gesturesBegun, 0);
}

TEST_F (SelectorWidget, OnlyTheSelectedSegmentShowsItsLed)
{
    selector.setLookAndFeel (&look);
    for (const auto selected : {0, 1})
    {
        host.setPlain (paramId::bounceFor, static_cast<float> (selected));
        const auto image = snapshot (selector, "selector_" + juce::String (selected));
        // The two areas meet at x = 123 and together cover the full width, 123 + 124 = 247.
        const auto left = uitest::countPixels (image, {0, 0, 123, 30}, uitest::isReddish);
        const auto right = uitest::countPixels (image, {123, 0, 124, 30}, uitest::isReddish);
        EXPECT_EQ (selected == 0 ? right : left, 0) << selected;
        EXPECT_GT (selected == 0 ? left : right, 0) << selected;
    }
    selector.setLookAndFeel (nullptr);
}

TEST_F (SelectorWidget, HoverFollowsTheHalves)
{
    selector.mouseMove (uitest::mouseEvent (selector, {200.0f, 15.0f}, {200.0f, 15.0f}, {}));
    EXPECT_EQ (selector.getHoverIndex(), 1);
    // -1 means that neither half is hovered.
    selector.mouseExit (uitest::mouseEvent (selector, {300.0f, 15.0f}, {300.0f, 15.0f}, {}));
    EXPECT_EQ (selector.getHoverIndex(), -1);
}

class PillWidget : public uitest::WidgetTest
{
protected:
    mz48ui::StatusPill pill;
    int clicks = 0;

    void SetUp() override
    {
        pill.setBounds (0, 0, 128, 30);
        pill.onClick = [this] { ++clicks; };
    }

    /** The LED's square: centred at (13.5, 14.25) for a 128 x 30 pill. */
    static juce::Rectangle<int> ledArea() { return {6, 7, 16, 16}; }
};

TEST_F (PillWidget, UnlitLedShowsOnlyTheUnlitColour)
{
    // Pulsing is off, so the snapshots don't vary with the phase.
    pill.setState ("LISTENING", mz48ui::Palette::idle, false);
    const auto idle = snapshot (pill, "pill_idle");
    pill.setState ("LISTENING", mz48ui::Palette::transparent, false);
    const auto clear = snapshot (pill, "pill_clear");
    pill.setState ("LISTENING", mz48ui::Palette::ok, false);
    const auto lit = snapshot (pill, "pill_lit");

    EXPECT_EQ (idle.getPixelAt (14, 15), juce::Colour (0xff3a2a28));
    EXPECT_EQ (uitest::countPixels (idle, ledArea(), [&] (juce::Colour c) { return c.getGreen() > c.getRed() + 20; }),
               0);
    // ASSERT stops at the first differing pixel instead of reporting up to 3840 of them.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ (idle.getPixelAt (x, y), clear.getPixelAt (x, y));

    EXPECT_EQ (lit.getPixelAt (14, 15), mz48ui::Palette::ok);
    EXPECT_GT (uitest::countPixels (lit, ledArea(), [&] (juce::Colour c) { return c.getGreen() > c.getRed() + 20; }),
               20);
}

TEST_F (PillWidget, ClickCountsOnlyWhenReleasedOnThePill)
{
    const juce::Point<float> inside (60.0f, 15.0f);
    pill.mouseUp (uitest::mouseEvent (pill, inside, inside));
    EXPECT_EQ (clicks, 1);
    // All three presses start inside; only the release point is off the pill, first by exactly one
    // edge pixel to the right, then below.
    pill.mouseUp (uitest::mouseEvent (pill, {128.0f, 15.0f}, inside));
    pill.mouseUp (uitest::mouseEvent (pill, {60.0f, 30.0f}, inside));
    pill.mouseUp (uitest::mouseEvent (pill, {200.0f, 15.0f}, inside));
    EXPECT_EQ (clicks, 1);
}

TEST_F (PillWidget, StateIsStored)
{
    pill.setState ("OK", mz48ui::Palette::ok, true);
    EXPECT_EQ (pill.getText(), "OK");
    EXPECT_EQ (pill.getColour(), mz48ui::Palette::ok);
    EXPECT_TRUE (pill.isPulsing());
}

} // namespace
