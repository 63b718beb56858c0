#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MZ48AudioProcessor;

namespace nolq
{

/** The plug-in's state block: the parameter tree with the processor's extras (editor width,
    program, a locked calibration, the learned-in-bounce flag and a held bounce report), and the
    hand-over of a restored calibration to the audio thread. */
class StateBlock
{
public:
    /** A learned level restored from state, waiting for the audio thread. */
    struct RestoredCalibration
    {
        bool pending = false;
        float trimDb = 0.0f;
        float songLufs = -18.0f;
    };

    explicit StateBlock (MZ48AudioProcessor& processor);

    /** Writes the block; leaves destData untouched when the tree gives no XML. */
    void write (juce::MemoryBlock& destData) const;

    /** Reads a block; ignores it as a whole when it is not one of this processor's. */
    void read (const void* data, int sizeInBytes);

    /** Under the calibration lock, hands a level over to the audio thread and shows it locked. */
    void restoreCalibration (float trimDb, float songLufs);

    /** Audio thread: only tries the lock; true, with the level, once per hand-over. */
    bool takeRestoredCalibration (RestoredCalibration& taken) noexcept;

    /** The processor's destructor lets the lock go before the members declared before it. */
    void destroyCalibrationLock() noexcept;

    const RestoredCalibration& getRestoredCalibration() const noexcept { return restoredCalibration; }

private:
    /** Gives every "PARAM" child of a loaded state whose value is not a finite float the
        parameter's default. */
    void replaceNonFiniteValuesByDefaults (juce::ValueTree& tree) const;
    void readReport (const juce::ValueTree& held);

    MZ48AudioProcessor& processor;
    RestoredCalibration restoredCalibration;
    std::unique_ptr<juce::CriticalSection> calibrationLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateBlock)
};

} // namespace nolq
