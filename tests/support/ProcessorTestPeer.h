#pragma once

#include "core/MZ48AudioProcessor.h"
#include "support/EngineTestPeer.h"

#include <memory>

/** What a test plants in a processor's private audio path; for looking, the processor's const
    views are enough. */
struct MZ48AudioProcessorTestPeer
{
    static void setCalibrationPeak (MZ48AudioProcessor& processor, float peak) { processor.calibrationPeak = peak; }

    /** Hands a level over as a state load does, under the calibration lock. */
    static void restoreCalibration (MZ48AudioProcessor& processor, float trimDb, float songLufs)
    {
        processor.stateBlock.restoreCalibration (trimDb, songLufs);
    }

    /** Plants the learner's count of louder blocks since it locked. */
    static void setRelearnCount (MZ48AudioProcessor& processor, int count)
    {
        mz48::EngineTestPeer::setRelearnCount (processor.engine, count);
    }

    /** Sends the diagnostic trace somewhere a test can read it. */
    static void setTraceSink (MZ48AudioProcessor& processor, std::unique_ptr<juce::OutputStream> sink)
    {
        processor.startupTrace->setSink (std::move (sink));
    }
};
