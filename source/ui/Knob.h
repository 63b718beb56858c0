#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mz48ui
{

/** A large rotary control: vertical drag over 260 px for the whole range (velocity mode with
    Shift), an editable value box below; the dial and the box are drawn by Look. */
class Knob : public juce::Slider
{
public:
    /** Makes the knob with its tooltip text. */
    explicit Knob (const juce::String& tooltip);
    ~Knob() override;

    /** Hover shows at once: the slider's own handling, then a repaint of the whole knob. */
    void mouseEnter (const juce::MouseEvent&) override;
    /** Closes the value pop-up if one shows, then repaints the whole knob. */
    void mouseExit (const juce::MouseEvent&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace mz48ui
