#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace nolq
{

/** Reads the numbers of a state block's attributes. The framework's own reading takes any
    prefix ("12abc" is 12), wraps long integers and can overflow on a long exponent; this one
    takes a text only when all of it is a plain decimal number of the kind the framework writes,
    and only when the value is finite and within the range the caller can hold. */
class StrictNumber
{
public:
    /** An optional sign, digits, an optional fraction and an optional exponent ("-3.5",
        "1.25e-7"); nothing when the text is anything else or the value lies outside low..high. */
    static std::optional<double> toDouble (const juce::String& text, double low, double high);

    /** An optional sign and digits only; nothing when the text is anything else or the value
        lies outside low..high. */
    static std::optional<juce::int64> toInteger (const juce::String& text, juce::int64 low, juce::int64 high);

    /** The longest text read: 25 characters hold every number the framework writes. */
    static constexpr int maximumLength = 40;
};

} // namespace nolq
