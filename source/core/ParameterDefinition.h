#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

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

/** Everything about one host-visible parameter that the tree, the processor's clamps, the engine's
    inputs and the editor take from it. A switch runs 0..1 and a choice over its indices, both in
    whole steps; either reads as on (or as its second item) above the middle of its range. */
struct ParameterDefinition
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float step;
    float defaultValue;
    const char* label;
    bool automatable;
    /** Null: the framework's text. */
    juce::String (*valueToText) (float);
    /** Null: the framework's reading. */
    float (*textToValue) (const juce::String&);

    /** Into the range; written as "below the bound, else min" so that a NaN lands on the upper
        bound rather than slipping through. */
    constexpr float clamp (float value) const noexcept { return value < minimum ? minimum : std::min (maximum, value); }

    /** A switch on, or a choice at its second item. */
    static constexpr bool isOn (float rawValue) noexcept { return rawValue > 0.5f; }
};

namespace params
{
inline constexpr ParameterDefinition finish{paramId::finish,
                                            "Finish",
                                            0.0f,
                                            10.0f,
                                            0.1f,
                                            5.0f,
                                            "",
                                            true,
                                            [] (float value) { return finishValueToText (value, 0); },
                                            parseNumericText};

inline constexpr ParameterDefinition balance{paramId::balance,   "Weight-Shine",    -5.0f, 5.0f, 0.1f, 0.0f, "", true,
                                             balanceValueToText, balanceTextToValue};

/** Hosts must not automate the bounce target: it decides the ceiling of a whole bounce. */
inline constexpr ParameterDefinition bounceFor{
    paramId::bounceFor, "Bouncing For", 0.0f, 1.0f, 1.0f, 0.0f, "", false, nullptr, nullptr};
/** The items of "bounceFor", by index. */
inline constexpr const char* bounceForItems[]{"Streaming", "Mastering"};

inline constexpr ParameterDefinition bypass{paramId::bypass, "Bypass", 0.0f, 1.0f, 1.0f, 0.0f, "", true,
                                            nullptr,         nullptr};

inline constexpr ParameterDefinition inTrim{paramId::inTrim, "In",           -12.0f, 0.0f, 0.1f, 0.0f, "dB", true,
                                            trimValueToText, trimTextToValue};

inline constexpr ParameterDefinition saturate{paramId::saturate, "Saturate", 0.0f, 1.0f, 1.0f, 0.0f, "", true,
                                              nullptr,           nullptr};
} // namespace params
