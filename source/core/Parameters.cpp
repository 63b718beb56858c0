#include "core/Parameters.h"

#include <cmath>

namespace
{
const juce::String typographicMinus = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

juce::String withOneDecimal (float value)
{
    return juce::String (static_cast<double> (value), 1);
}

juce::NormalisableRange<float> floatRange (float start, float end)
{
    return {start, end, 0.1f, 1.0f};
}
} // namespace

juce::String finishValueToText (float value, int)
{
    return withOneDecimal (value);
}

juce::String balanceValueToText (float value)
{
    const float magnitude = std::abs (value);
    if (magnitude < 0.05f)
        return "Centre";

    return juce::String (value < 0.0f ? "Weight " : "Shine ") + withOneDecimal (magnitude);
}

juce::String trimValueToText (float value)
{
    if (value < -0.05f)
        return typographicMinus + withOneDecimal (-value) + " dB";

    return "0.0 dB";
}

float parseNumericText (const juce::String& text)
{
    return static_cast<float> (text.retainCharacters ("0123456789.-+").getDoubleValue());
}

float balanceTextToValue (const juce::String& text)
{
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
    const float n = parseNumericText (text.replace (typographicMinus, "-"));
    return -std::abs (n);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using juce::AudioParameterBool;
    using juce::AudioParameterChoice;
    using juce::AudioParameterFloat;
    using juce::ParameterID;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<AudioParameterFloat> (
        ParameterID{paramId::finish, 1}, "Finish", floatRange (0.0f, 10.0f), 5.0f, juce::String(),
        juce::AudioProcessorParameter::genericParameter, finishValueToText,
        [] (const juce::String& text) { return parseNumericText (text); }));

    layout.add (std::make_unique<AudioParameterFloat> (
        ParameterID{paramId::balance, 1}, "Weight-Shine", floatRange (-5.0f, 5.0f), 0.0f, juce::String(),
        juce::AudioProcessorParameter::genericParameter, [] (float value, int) { return balanceValueToText (value); },
        [] (const juce::String& text) { return balanceTextToValue (text); }));

    // Hosts must not automate the bounce target: it decides the ceiling of a whole bounce.
    layout.add (std::make_unique<AudioParameterChoice> (
        ParameterID{paramId::bounceFor, 1}, "Bouncing For", juce::StringArray{"Streaming", "Mastering"}, 0,
        juce::AudioParameterChoiceAttributes().withAutomatable (false)));

    layout.add (std::make_unique<AudioParameterBool> (ParameterID{paramId::bypass, 1}, "Bypass", false));

    layout.add (std::make_unique<AudioParameterFloat> (
        ParameterID{paramId::inTrim, 1}, "In", floatRange (-12.0f, 0.0f), 0.0f, "dB",
        juce::AudioProcessorParameter::genericParameter, [] (float value, int) { return trimValueToText (value); },
        [] (const juce::String& text) { return trimTextToValue (text); }));

    layout.add (std::make_unique<AudioParameterBool> (ParameterID{paramId::saturate, 1}, "Saturate", false));

    return layout;
}
