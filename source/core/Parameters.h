#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The ids of the six host-visible parameters, in host order. */
namespace paramId
{
inline constexpr const char* finish = "finish";
inline constexpr const char* balance = "balance";
inline constexpr const char* bounceFor = "bounceFor";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* inTrim = "inTrim";
inline constexpr const char* saturate = "saturate";
} // namespace paramId

/** The six parameters in host order, for the processor's parameter tree. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** "finish" as text: one decimal. */
juce::String finishValueToText (float value, int maximumLength);

/** "balance" as text: "Centre", or "Weight n.n" / "Shine n.n" without a sign. */
juce::String balanceValueToText (float value);

/** "inTrim" as text, with a typographic minus: "−6.5 dB", "0.0 dB". */
juce::String trimValueToText (float value);

/** Reads the number in a text, ignoring every character but digits, '.', '-' and '+'. */
float parseNumericText (const juce::String& text);

/** Reads a "balance" text: words choose the side, a plain number keeps its sign. */
float balanceTextToValue (const juce::String& text);

/** Reads an "inTrim" text; the trim only ever cuts, so the result is never positive. */
float trimTextToValue (const juce::String& text);
