#pragma once

#include "core/MZ48AudioProcessor.h"

/** What a test plants in a processor's private audio path; for looking, the processor's const
    views are enough. */
struct MZ48AudioProcessorTestPeer
{
    static mz48::Engine& engine (MZ48AudioProcessor& processor) { return processor.engine; }

    static void setCalibrationPeak (MZ48AudioProcessor& processor, float peak) { processor.calibrationPeak = peak; }

    /** Hands a level over as a state load does, under the calibration lock. */
    static void restoreCalibration (MZ48AudioProcessor& processor, float trimDb, float songLufs)
    {
        processor.stateBlock.restoreCalibration (trimDb, songLufs);
    }

    static nolqdiag::StartupTrace& startupTrace (MZ48AudioProcessor& processor) { return *processor.startupTrace; }
};
