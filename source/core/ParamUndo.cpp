/*
 * Groups parameter gestures into undo steps. The first gesture of a burst takes a snapshot of all
 * watched values, the last one to close posts a commit to the message thread, and the commit
 * stores the differences as one step. Undo and redo write those values back as gestures, which the
 * applying flag keeps out of the history. Gesture counting and commits belong to the message
 * thread; invalidateHistory only raises an atomic flag that later calls act on.
 */
#include "core/ParamUndo.h"

#include <cmath>

namespace nolq
{

namespace
{
/** Normalised movement below this is rounding, not an edit. */
constexpr float changeThreshold = 0.000001f;

bool onMessageThread()
{
    auto* const manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

/** Sets a flag for one scope and restores the previous value, also when an exception passes. */
class ScopedFlag
{
public:
    explicit ScopedFlag (bool& f) : flag (f), previous (f) { flag = true; }
    ~ScopedFlag() { flag = previous; }

    ScopedFlag (const ScopedFlag&) = delete;
    ScopedFlag& operator= (const ScopedFlag&) = delete;

private:
    bool& flag;
    const bool previous;
};
} // namespace

ParamUndo::ParamUndo (juce::AudioProcessor& p, juce::AudioProcessorParameter* excluded)
    : processor (p), alive (std::make_shared<std::atomic<bool>> (true))
{
    for (auto* const parameter : processor.getParameters())
    {
        if (parameter == excluded)
            continue;
        watched.push_back (parameter);
        parameter->addListener (this);
    }
}

ParamUndo::~ParamUndo()
{
    // A commit already posted can still be delivered after this object is gone; its copy of the
    // shared flag then stops it from touching a member.
    alive->store (false);
    for (auto* const parameter : watched)
        parameter->removeListener (this);
}

// Nothing to track here: edits are found by comparing values at commit time.
void ParamUndo::parameterValueChanged (int, float) {}

void ParamUndo::parameterGestureChanged (int, bool gestureIsStarting)
{
    // Gestures from other threads are ignored, which also keeps the plain counters on one thread.
    if (applying || !onMessageThread())
        return;

    if (gestureIsStarting)
    {
        // While a commit is queued the old snapshot stays. A program that writes three parameters
        // in a row opens and closes three gestures, yet ends up as one step.
        if (openGestures++ == 0 && !commitQueued)
            takeSnapshot();
        return;
    }

    // An end whose start wasn't counted, for example one from before clearAll, must not push the
    // counter below 0.
    if (openGestures <= 0)
        return;

    if (openGestures-- == 1 && !commitQueued)
    {
        commitQueued = true;
        juce::MessageManager::callAsync (
            [this, token = alive]
            {
                if (token->load())
                    commitPending();
            });
    }
}

void ParamUndo::takeSnapshot()
{
    snapshot.clear();
    for (auto* const parameter : watched)
        snapshot.push_back (parameter->getValue());
}

void ParamUndo::commitPending()
{
    // undo() and redo() may have committed already, in which case the posted call finds nothing to
    // do.
    if (!commitQueued)
        return;

    commitQueued = false;

    // A new burst opened before this ran: keep the snapshot, so that burst's close
    // posts again and one step holds both.
    if (openGestures > 0)
        return;

    if (discardHistory.exchange (false))
    {
        snapshot.clear();
        history.clearUndoHistory();
        return;
    }

    std::vector<Change> changes;
    if (!snapshot.empty() && snapshot.size() == watched.size())
    {
        for (size_t i = 0; i < watched.size(); ++i)
        {
            const float now = watched[i]->getValue();
            if (std::abs (now - snapshot[i]) > changeThreshold)
                changes.push_back ({static_cast<int> (i), snapshot[i], now});
        }
    }
    snapshot.clear();

    if (changes.empty())
        return;

    history.beginNewTransaction();
    // The history owns the step and performs it at once, though the parameters already hold the
    // new values; skipFirstPerform makes that call do nothing.
    history.perform (new Step (*this, std::move (changes)));
}

void ParamUndo::clearAll()
{
    openGestures = 0;
    commitQueued = false;
    snapshot.clear();
    history.clearUndoHistory();
}

bool ParamUndo::undo()
{
    if (discardHistory.exchange (false))
        clearAll();

    // An edit whose posted commit hasn't run yet becomes a step first, so it is the one undone.
    commitPending();
    return history.undo();
}

bool ParamUndo::redo()
{
    if (discardHistory.exchange (false))
        clearAll();

    // A pending edit committed here replaces the steps that could have been redone.
    commitPending();
    return history.redo();
}

void ParamUndo::invalidateHistory()
{
    discardHistory.store (true);
}

void ParamUndo::applyValues (const std::vector<Change>& changes, bool useNew)
{
    const ScopedFlag applyingNow (applying);
    for (const auto& change : changes)
    {
        // The index refers to watched, not to the processor's list, which also contains the
        // excluded parameter.
        auto* const parameter = watched[static_cast<size_t> (change.parameterIndex)];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (useNew ? change.newValue : change.oldValue);
        parameter->endChangeGesture();
    }
}

ParamUndo::Step::Step (ParamUndo& stepOwner, std::vector<Change> stepChanges)
    : owner (&stepOwner), changes (std::move (stepChanges))
{
}

bool ParamUndo::Step::perform()
{
    if (skipFirstPerform)
        skipFirstPerform = false;
    else
        owner->applyValues (changes, true);
    return true;
}

bool ParamUndo::Step::undo()
{
    owner->applyValues (changes, false);
    return true;
}

int ParamUndo::Step::getSizeInUnits()
{
    // Grows with the number of changes, 52 for three, so the history can weigh steps when it drops
    // old ones.
    return 12 * static_cast<int> (changes.size()) + 16;
}

} // namespace nolq
