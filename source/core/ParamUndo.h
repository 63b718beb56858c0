#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <vector>

namespace nolq
{

/** Undo history of parameter gestures. A burst of gestures on the message thread,
    from the first that opens until none is open, becomes one undoable step holding
    every watched parameter whose value moved. Changes without gestures (automation,
    a state load) never make a step. */
class ParamUndo : private juce::AudioProcessorParameter::Listener
{
public:
    /** One moved parameter of a step; values are normalised 0..1. */
    struct Change
    {
        int parameterIndex; ///< index into the watched list
        float oldValue;
        float newValue;
    };

    /** Watches every parameter of the processor except the excluded one (the processor
        passes its bypass). Message thread. */
    ParamUndo (juce::AudioProcessor& processor, juce::AudioProcessorParameter* excluded);

    /** Stops listening; a commit still queued then does nothing. Message thread. */
    ~ParamUndo() override;

    /** Turns a burst that has closed into a step. Message thread; normally posted. */
    void commitPending();

    /** Records what is pending, then undoes one step; false when there was none. Message thread. */
    bool undo();

    /** Records what is pending, then redoes one step; false when there was none. Message thread. */
    bool redo();

    /** Marks the history stale; the message thread clears it at the next commit, undo or redo. Any thread. */
    void invalidateHistory();

    /** Writes every change's new (useNew) or old value, each as one gesture that is not recorded. */
    void applyValues (const std::vector<Change>& changes, bool useNew);

private:
    /** One undoable burst. Its first perform only takes note: the values are already live. */
    class Step : public juce::UndoableAction
    {
    public:
        Step (ParamUndo& owner, std::vector<Change> changes);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override;

    private:
        ParamUndo* owner;
        std::vector<Change> changes;
        bool skipFirstPerform = true;
    };

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void takeSnapshot();
    void clearAll();

    juce::AudioProcessor& processor;
    std::vector<juce::AudioProcessorParameter*> watched;
    std::vector<float> snapshot;
    int openGestures = 0;
    bool commitQueued = false;
    bool applying = false;
    juce::UndoManager history{30000, 200};
    std::atomic<bool> discardHistory{false};
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamUndo)
};

} // namespace nolq
