#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qzk
{

/** The maker's logo, parsed from the embedded SVG; shared through juce::SharedResourcePointer. */
class Logo
{
public:
    /** Parses the embedded SVG. */
    Logo();
    ~Logo();

    /** The parsed drawing; null when the SVG could not be parsed, and painters then skip it. */
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};

} // namespace qzk
