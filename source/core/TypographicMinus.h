#pragma once

#include <juce_core/juce_core.h>

namespace nolq
{

/** The minus sign U+2212 that every number shown to the user carries instead of the hyphen. */
inline const juce::String& typographicMinus()
{
    static const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    return minus;
}

} // namespace nolq
