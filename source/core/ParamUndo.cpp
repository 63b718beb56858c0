#include "core/ParamUndo.h"

namespace nolq
{

ParamUndo::ParamUndo (juce::AudioProcessor& p, juce::AudioProcessorParameter* excludedParameter)
    : processor (p), excluded (excludedParameter)
{
}

ParamUndo::~ParamUndo() = default;

bool ParamUndo::undo()
{
    return undoManager.undo();
}

bool ParamUndo::redo()
{
    return undoManager.redo();
}

void ParamUndo::invalidateHistory()
{
    undoManager.clearUndoHistory();
}

} // namespace nolq
