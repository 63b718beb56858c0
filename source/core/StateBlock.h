#pragma once

#include "engine/BounceReport.h"
#include "engine/LevelLearner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <utility>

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
        float songLufs = mz48::LevelLearner::targetLufs;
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
    /** What a block holds of the format, each value read strictly; adopted only as a whole. */
    struct Content
    {
        int uiWidth = 0;
        int program = 0;
        /** The locked level, trim and loudness in dB and LUFS, when the block holds one. */
        std::optional<std::pair<float, float>> calibration;
        bool learnedInBounce = false;
        std::optional<mz48::BounceReport> report;
        /** One "PARAM" child per parameter, with its id and value only. */
        juce::ValueTree parameters;
    };

    /** Nothing when the document repeats what the format has once: an attribute of one
        element, a parameter's "PARAM" child or the "BounceReport" child. Which of the two the
        writer meant cannot be told, so the block is refused as a whole. */
    std::optional<Content> readContent (const juce::XmlElement& root) const;
    /** Adds a "PARAM" child to the tree; false when it repeats a parameter or an attribute. */
    bool readParameter (const juce::XmlElement& child, juce::ValueTree& tree) const;
    /** Gives every parameter the block leaves out its default. */
    void addMissingParameters (juce::ValueTree& tree) const;
    static std::optional<mz48::BounceReport> readReport (const juce::XmlElement& held);
    void adopt (const Content& content);
    void storeReport (const mz48::BounceReport& figures);

    MZ48AudioProcessor& processor;
    RestoredCalibration restoredCalibration;
    std::unique_ptr<juce::CriticalSection> calibrationLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateBlock)
};

} // namespace nolq
