#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mz48ui
{

/** The two-way switch "STREAMING" / "MASTERING" bound to the "bounceFor" choice: a click is one
    parameter gesture, and any other change of the parameter moves the switch. */
class BounceSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** Binds the choice parameter (no undo manager) and takes its current value. */
    explicit BounceSelector (juce::RangedAudioParameter& parameter);
    ~BounceSelector() override;

    /** The attachment's callback: value is the choice index; repaints, then calls onChange. */
    void valueChanged (float value);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The selected item: 0 "STREAMING", 1 "MASTERING". */
    int getSelection() const noexcept { return selection; }
    /** The item under the mouse, -1 for none. */
    int getHoverIndex() const noexcept { return hoverIndex; }

    std::function<void()> onChange; ///< called after every change of the selection

private:
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    int selection = 0;
    int hoverIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BounceSelector)
};

/** The item under integer x of a selector of the given width: 1 from width / 2 (integer division) on. */
int selectorIndexAt (int x, int width);

} // namespace mz48ui
