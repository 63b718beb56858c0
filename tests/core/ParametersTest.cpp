/*
 * Pins down what a host sees of the six parameters: order, ids, names, defaults, displayed texts,
 * text entry and the value grid. Most tests build a fresh ParameterHost, look parameters up by id
 * and use their ranges to move between plain and normalised values. TextCase rows serve both
 * directions: ValueTexts turns the value into text, TextEntry turns the text into the value. One
 * test calls the text functions directly, because the range would snap or clamp its edge inputs
 * first.
 */
#include "core/Parameters.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Built from the code point, so the comparisons do not depend on how the compiler reads the
// encoding of the source.
const juce::String minus = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

using testsupport::ParameterHost;

/** The plain value a host's text entry lands on, clamped by the range as hosts see it. */
float valueForText (ParameterHost& host, const char* id, const juce::String& text)
{
    auto* parameter = host.tree.getParameter (id);
    return host.tree.getParameterRange (id).convertFrom0to1 (parameter->getValueForText (text));
}

// The plain value is normalised first, because getText takes 0 to 1. The 1024 is a maximum length,
// large enough that no text here is cut.
juce::String textForValue (ParameterHost& host, const char* id, float value)
{
    auto* parameter = host.tree.getParameter (id);
    return parameter->getText (host.tree.getParameterRange (id).convertTo0to1 (value), 1024);
}
} // namespace

TEST (Parameters, hostOrderIdsAndAutomation)
{
    ParameterHost host;
    const auto& list = host.getParameters();
    // The position in these arrays is the index the host sees, so moving a parameter in the layout
    // fails here even if its id is unchanged.
    const char* ids[] = { "finish", "balance", "bounceFor", "bypass", "inTrim", "saturate" };
    const char* names[] = { "Finish", "Weight-Shine", "Bouncing For", "Bypass", "In", "Saturate" };

    // Fatal, because the loop below indexes six entries.
    ASSERT_EQ (list.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (list[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), ids[i]);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), names[i]);
        // Index 2 is bounceFor, the one parameter a host may not automate.
        EXPECT_EQ (parameter->isAutomatable(), i != 2) << ids[i];
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
    EXPECT_EQ (list[4]->getLabel(), "dB");
    EXPECT_EQ (list[0]->getLabel(), "");
}

TEST (Parameters, defaultsAndTheirTexts)
{
    ParameterHost host;
    const auto& list = host.getParameters();
    // A null entry skips the text check: bypass and saturate are tested by value only.
    const char* texts[] = { "5.0", "Centre", "Streaming", nullptr, "0.0 dB", nullptr };

    for (int i = 0; i < 6; ++i)
    {
        if (texts[i] != nullptr)
        {
            EXPECT_EQ (list[i]->getCurrentValueAsText(), texts[i]) << i;
        }
    }

    // Raw values are plain, not normalised: finish reads 5.0 here rather than 0.5, and inTrim
    // reads 0 although that is the top of its range.
    EXPECT_FLOAT_EQ (host.tree.getRawParameterValue ("finish")->load(), 5.0f);
    EXPECT_FLOAT_EQ (host.tree.getRawParameterValue ("balance")->load(), 0.0f);
    EXPECT_FLOAT_EQ (host.tree.getRawParameterValue ("bounceFor")->load(), 0.0f);
    EXPECT_FLOAT_EQ (host.tree.getRawParameterValue ("bypass")->load(), 0.0f);
    EXPECT_FLOAT_EQ (host.tree.getRawParameterValue ("inTrim")->load(), 0.0f);
    EXPECT_FLOAT_EQ (host.tree.getRawParameterValue ("saturate")->load(), 0.0f);
}

// In ValueTexts the value is the input and the text the expectation; in TextEntry it is the other
// way round.
struct TextCase
{
    const char* id;
    float value;
    juce::String text;
};

void PrintTo (const TextCase& c, std::ostream* os)
{
    *os << c.id << " " << c.value << " '" << c.text << "'";
}

class ValueTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (ValueTexts, readAsHostsShowThem)
{
    ParameterHost host;
    const auto& c = GetParam();
    EXPECT_EQ (textForValue (host, c.id, c.value), c.text) << c.id << " " << c.value;
}

// The sign of balance becomes a word, so -2.5 reads "Weight 2.5", while a negative trim keeps a
// typographic minus.
INSTANTIATE_TEST_SUITE_P (
    Parameters, ValueTexts,
    ::testing::Values (TextCase { "finish", 5.0f, "5.0" }, TextCase { "finish", 7.3f, "7.3" },
                       TextCase { "finish", 10.0f, "10.0" }, TextCase { "finish", 0.0f, "0.0" },
                       TextCase { "balance", -0.1f, "Weight 0.1" }, TextCase { "balance", 0.1f, "Shine 0.1" },
                       TextCase { "balance", 5.0f, "Shine 5.0" }, TextCase { "balance", -5.0f, "Weight 5.0" },
                       TextCase { "balance", -2.5f, "Weight 2.5" }, TextCase { "balance", 3.0f, "Shine 3.0" },
                       TextCase { "balance", 0.0f, "Centre" }, TextCase { "inTrim", -0.1f, minus + "0.1 dB" },
                       TextCase { "inTrim", -6.5f, minus + "6.5 dB" }, TextCase { "inTrim", -12.0f, minus + "12.0 dB" },
                       TextCase { "inTrim", 0.0f, "0.0 dB" }, TextCase { "bounceFor", 1.0f, "Mastering" }));

TEST (Parameters, textFunctionsAtTheirEdges)
{
    // The switch away from "Centre" lies at 0.05, which already rounds up to 0.1. Through the
    // parameter, 0.049 would snap to 0 before reaching this function.
    EXPECT_EQ (balanceValueToText (0.049f), "Centre");
    EXPECT_EQ (balanceValueToText (-0.049f), "Centre");
    EXPECT_EQ (balanceValueToText (0.05f), "Shine 0.1");
    // Unlike balance, trim still shows zero at 0.05 and leaves it only beyond that; values above
    // the range also show as zero.
    EXPECT_EQ (trimValueToText (-0.05f), "0.0 dB");
    EXPECT_EQ (trimValueToText (3.0f), "0.0 dB");
    EXPECT_EQ (trimValueToText (-0.06f), minus + "0.1 dB");
    // The minus is the three UTF-8 bytes of U+2212, never an ASCII hyphen.
    EXPECT_EQ (std::string (trimValueToText (-6.5f).toRawUTF8()), "\xE2\x88\x92" "6.5 dB");

    EXPECT_FLOAT_EQ (parseNumericText ("Shine 1.5"), 1.5f);
    EXPECT_FLOAT_EQ (parseNumericText ("7.3 dB"), 7.3f);
    // A comma is dropped rather than read as a decimal point, so "2,5" becomes 25. Entered for
    // finish, that is clamped to 10, as a TextEntry row shows.
    EXPECT_FLOAT_EQ (parseNumericText ("2,5"), 25.0f);
    EXPECT_FLOAT_EQ (parseNumericText ("abc"), 0.0f);

    // A leading c means centre, whatever number follows.
    EXPECT_FLOAT_EQ (balanceTextToValue ("c 4"), 0.0f);
    // A leading w or s decides the sign and overrides a typed one: "s-3" gives 3. Without a
    // letter, the typed sign counts.
    EXPECT_FLOAT_EQ (balanceTextToValue ("w-2"), -2.0f);
    EXPECT_FLOAT_EQ (balanceTextToValue ("s-3"), 3.0f);
    EXPECT_FLOAT_EQ (balanceTextToValue ("-3"), -3.0f);
    EXPECT_FLOAT_EQ (balanceTextToValue ("+2"), 2.0f);

    // No number is minus zero: the top of the trim range.
    EXPECT_TRUE (std::signbit (trimTextToValue ("abc")));
    EXPECT_FLOAT_EQ (trimTextToValue (minus + "6.0 dB"), -6.0f);
}

class TextEntry : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (TextEntry, landsOnTheRange)
{
    ParameterHost host;
    const auto& c = GetParam();
    EXPECT_NEAR (valueForText (host, c.id, c.text), c.value, 1.0e-5f) << c.id << " '" << c.text << "'";
}

// The rows cover clamping at both ends (9 gives 5 for balance, -1 gives 0 for finish), case and
// surrounding spaces. A trim is negative however it is typed: "3" and "+3" both give -3.
INSTANTIATE_TEST_SUITE_P (
    Parameters, TextEntry,
    ::testing::Values (TextCase { "balance", -3.0f, "Weight 3" }, TextCase { "balance", 2.0f, "SHINE 2" },
                       TextCase { "balance", 0.0f, "  centre  " }, TextCase { "balance", 0.0f, "C" },
                       TextCase { "balance", 5.0f, "9" }, TextCase { "balance", -2.5f, "Weight 2.5" },
                       TextCase { "balance", 1.0f, "Shine 1.0" }, TextCase { "inTrim", -3.0f, "3" },
                       TextCase { "inTrim", -3.0f, "+3" }, TextCase { "inTrim", -6.0f, "-6" },
                       TextCase { "inTrim", -12.0f, minus + "20 dB" }, TextCase { "inTrim", 0.0f, "abc" },
                       TextCase { "finish", 10.0f, "12" }, TextCase { "finish", 0.0f, "-1" },
                       TextCase { "finish", 10.0f, "2,5" }, TextCase { "finish", 7.3f, "7.3" }));

TEST (Parameters, normalisedValuesSnapToTheGrid)
{
    ParameterHost host;
    for (const char* id : { "finish", "balance", "inTrim" })
    {
        auto* parameter = host.tree.getParameter (id);
        const auto& range = host.tree.getParameterRange (id);
        for (float normalised : { 0.0f, 0.123f, 0.5f, 0.777f, 1.0f })
        {
            parameter->setValueNotifyingHost (normalised);
            const float value = host.tree.getRawParameterValue (id)->load();
            // The distance from the start of the range, counted in steps of 0.1, must be whole. On
            // a linear 0 to 10 range, 0.123 means 1.23, which snaps to 1.2 and gives 12 steps. The
            // tolerance absorbs float error in the division.
            const float steps = (value - range.start) / 0.1f;
            EXPECT_NEAR (steps, std::round (steps), 1.0e-3f) << id << " at " << normalised;
        }
    }
}
