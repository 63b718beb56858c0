#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

namespace nolq
{

/** Undo history of parameter gestures: one step per burst of gestures in which a
    watched value moved. */
class ParamUndo
{
public:
    /** Watches every parameter of the processor except the excluded one. */
    ParamUndo (juce::AudioProcessor& processor, juce::AudioProcessorParameter* excluded);
    ~ParamUndo();

    /** Records what is pending, then undoes one step. */
    bool undo();

    /** Records what is pending, then redoes one step. */
    bool redo();

    /** Forgets the whole history. */
    void invalidateHistory();

private:
    juce::AudioProcessor& processor;
    juce::AudioProcessorParameter* const excluded;
    juce::UndoManager undoManager { 30000, 200 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamUndo)
};

} // namespace nolq
