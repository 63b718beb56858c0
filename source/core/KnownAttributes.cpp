/*
 * Copies the listed attributes out of an XML element once, then answers typed lookups from that
 * copy. A duplicate rejects the whole element, while a missing or unusable value only costs that
 * one lookup, which yields an empty result or the caller's fallback.
 */
#include "core/KnownAttributes.h"

#include "core/StrictNumber.h"

#include <cstring>
#include <limits>

namespace nolq
{

std::optional<KnownAttributes> KnownAttributes::of (const juce::XmlElement& element,
                                                    const std::vector<const char*>& known)
{
    KnownAttributes attributes;
    const int count = element.getNumAttributes();
    for (int i = 0; i < count; ++i)
    {
        const auto& name = element.getAttributeName (i);
        for (const auto* knownName : known)
        {
            if (name != knownName)
                continue;
            // A name listed twice in known would also end here, since the inner loop runs on after
            // a match.
            if (attributes.has (knownName))
                return std::nullopt;
            // Keeps the pointer from known, not a copy of the name, so those strings must outlive
            // this object.
            attributes.found.push_back ({knownName, element.getAttributeValue (i)});
        }
    }
    return attributes;
}

const KnownAttributes::Found* KnownAttributes::find (const char* name) const noexcept
{
    for (const auto& attribute : found)
        if (std::strcmp (attribute.name, name) == 0)
            return &attribute;
    return nullptr;
}

juce::String KnownAttributes::text (const char* name) const
{
    const auto* attribute = find (name);
    return attribute != nullptr ? attribute->value : juce::String();
}

std::optional<double> KnownAttributes::number (const char* name, double low, double high) const
{
    const auto* attribute = find (name);
    if (attribute == nullptr)
        return std::nullopt;
    return StrictNumber::toDouble (attribute->value, low, high);
}

float KnownAttributes::floatOr (const char* name, float fallback) const
{
    // Bounding the double first keeps the narrowing cast defined: 1e39 yields the fallback.
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    const auto value = number (name, -largest, largest);
    return value ? static_cast<float> (*value) : fallback;
}

juce::int64 KnownAttributes::integerOr (const char* name, juce::int64 low, juce::int64 high, juce::int64 fallback) const
{
    const auto* attribute = find (name);
    if (attribute == nullptr)
        return fallback;
    // Parsed as an integer rather than through number, because a double is not exact for every
    // integer beyond 2^53.
    return StrictNumber::toInteger (attribute->value, low, high).value_or (fallback);
}

} // namespace nolq
