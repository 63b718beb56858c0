/*
 * Builds the JUCE parameters from the constant definitions and holds the text conversions those
 * definitions point to. createParameterLayout picks a builder by kind: float, switch or choice.
 * Float parameters carry the definition's two function pointers inside lambdas, so text from the
 * host reaches parseNumericText directly or through the balance and trim readers. None of the
 * functions keeps state.
 */
#include "core/Parameters.h"

#include "core/TypographicMinus.h"

#include <cmath>

namespace
{

juce::String withOneDecimal (float value)
{
    return juce::String (static_cast<double> (value), 1);
}

// Calls both text functions without a null test, so it takes only definitions that have both.
// Switches and the choice leave them null and are built another way.
std::unique_ptr<juce::AudioParameterFloat> floatParameter (const ParameterDefinition& definition)
{
    const auto toText = definition.valueToText;
    const auto toValue = definition.textToValue;
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{definition.id, 1}, definition.name,
        juce::NormalisableRange<float>{definition.minimum, definition.maximum, definition.step, 1.0f},
        definition.defaultValue, juce::String (definition.label), juce::AudioProcessorParameter::genericParameter,
        [toText] (float value, int) { return toText (value); },
        [toValue] (const juce::String& text) { return toValue (text); });
}

std::unique_ptr<juce::AudioParameterBool> switchParameter (const ParameterDefinition& definition)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID{definition.id, 1}, definition.name,
                                                       ParameterDefinition::isOn (definition.defaultValue));
}
} // namespace

juce::String finishValueToText (float value, int)
{
    return withOneDecimal (value);
}

juce::String balanceValueToText (float value)
{
    // Half a step counts as zero, so rounding can't give "Shine 0.0". The side comes from the word
    // alone: -0.3 reads "Weight 0.3".
    const float magnitude = std::abs (value);
    if (magnitude < 0.05f)
        return "Centre";

    return juce::String (value < 0.0f ? "Weight " : "Shine ") + withOneDecimal (magnitude);
}

juce::String trimValueToText (float value)
{
    if (value < -0.05f)
        return nolq::typographicMinus() + withOneDecimal (-value) + " dB";

    return "0.0 dB";
}

float parseNumericText (const juce::String& text)
{
    // Text without a digit gives 0, and "2.5 dB" gives 2.5.
    return static_cast<float> (text.retainCharacters ("0123456789.-+").getDoubleValue());
}

float balanceTextToValue (const juce::String& text)
{
    // "Weight 2.5" gives -2.5, "shine -2.5" gives 2.5 and a bare "-2.5" stays -2.5.
    const auto s = text.trim().toLowerCase();
    if (s.startsWith ("c"))
        return 0.0f;

    const float n = parseNumericText (s);
    if (s.startsWith ("w"))
        return -std::abs (n);
    if (s.startsWith ("s"))
        return std::abs (n);
    return n;
}

float trimTextToValue (const juce::String& text)
{
    const float n = parseNumericText (text.replace (nolq::typographicMinus(), "-"));
    // "6.5" and "-6.5 dB" both give -6.5. The range is not applied here: "20" comes back as -20.
    return -std::abs (n);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order of these calls is the host order, so a new parameter's place matters.
    layout.add (floatParameter (params::finish));
    layout.add (floatParameter (params::balance));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID{params::bounceFor.id, 1}, params::bounceFor.name,
        juce::StringArray{params::bounceForItems[0], params::bounceForItems[1]},
        static_cast<int> (params::bounceFor.defaultValue),
        juce::AudioParameterChoiceAttributes().withAutomatable (params::bounceFor.automatable)));
    layout.add (switchParameter (params::bypass));
    layout.add (floatParameter (params::inTrim));
    layout.add (switchParameter (params::saturate));
    return layout;
}
