#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace nolq
{

/** The attributes of one element of a state block that the format defines, and only those:
    whatever else the element carries is left behind, so it never reaches the parameter tree or
    a later save. Values are read through StrictNumber. */
class KnownAttributes
{
public:
    /** The known attributes of element; nothing when it gives one of them twice, as no writer
        of the format does (nor may any XML document). */
    static std::optional<KnownAttributes> of (const juce::XmlElement& element, const std::vector<const char*>& known);

    bool has (const char* name) const noexcept { return find (name) != nullptr; }

    /** The text of an attribute that is there; an empty text when it is not. */
    juce::String text (const char* name) const;

    /** A number within low..high; nothing when the attribute is missing or is not such a number. */
    std::optional<double> number (const char* name, double low, double high) const;

    /** A finite float; fallback when the attribute is missing, not a number or beyond a float. */
    float floatOr (const char* name, float fallback) const;

    /** An integer within low..high; fallback when the attribute is missing or is not one. */
    juce::int64 integerOr (const char* name, juce::int64 low, juce::int64 high, juce::int64 fallback) const;

private:
    struct Found
    {
        const char* name;
        juce::String value;
    };

    const Found* find (const char* name) const noexcept;

    std::vector<Found> found;
};

} // namespace nolq
