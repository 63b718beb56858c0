/*
 * Keeps a two-item switch and a parameter in step. A click doesn't touch selection: mouseDown
 * passes the index to the attachment, and the parameter's change returns through valueChanged,
 * which stores it, repaints and calls onChange. Changes from elsewhere take the same return path.
 */
#include "ui/BounceSelector.h"

#include "ui/PaintHelpers.h"

#include <cmath>

namespace mz48ui
{

int selectorIndexAt (int x, int width)
{
    return x >= width / 2 ? 1 : 0;
}

BounceSelector::BounceSelector (juce::RangedAudioParameter& p)
    : parameter (p), attachment (
                         p, [this] (float v) { valueChanged (v); }, nullptr)
{
    // Calls valueChanged with the current value. It has to wait for the constructor body, since
    // selection is initialised after attachment and its default would overwrite the result.
    attachment.sendInitialUpdate();
    setTooltip ("What you're bouncing for. Streaming: a safety ceiling at -1 dBFS and streaming-ready checks. "
                "Mastering: headroom left for the mastering engineer, no clipping.");
    setTitle ("Bouncing for");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

BounceSelector::~BounceSelector()
{
    onChange = nullptr;
}

void BounceSelector::valueChanged (float value)
{
    selection = static_cast<int> (std::nearbyint (value));
    repaint();
    if (onChange != nullptr)
        onChange();
}

void BounceSelector::paint (juce::Graphics& g)
{
    static const juce::StringArray items{"STREAMING", "MASTERING"};
    paintSegments (
        g, getLocalBounds().toFloat(), items, [this] (int i) { return i == selection; }, hoverIndex, 10.0f);
}

void BounceSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto index = selectorIndexAt (e.x, getWidth());
    // Clicking the item already selected starts no gesture, so the host sees no edit.
    if (index != selection)
        attachment.setValueAsCompleteGesture (static_cast<float> (index));
}

void BounceSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto index = selectorIndexAt (e.x, getWidth());
    if (index == hoverIndex)
        return;
    hoverIndex = index;
    repaint();
}

void BounceSelector::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    repaint();
}

} // namespace mz48ui
