#pragma once

#include "engine/BounceReport.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace nolq
{

/** The bounce report as the processor publishes it: one atomic per figure of mz48::BounceReport,
    written by the audio thread and the state load, read by the editor and the state save. Frozen
    while a rendered report is held. */
struct PublishedReport
{
    std::atomic<float> seconds{0.0f};
    /** Seconds of those with signal (short-term loudness above -60 LUFS): what the checks
        count as heard. */
    std::atomic<float> heardSeconds{0.0f};
    std::atomic<float> truePeakDb{mz48::floorDb};
    std::atomic<float> lowCorrelation{1.0f};
    std::atomic<float> lowSideDb{mz48::floorDb};
    std::atomic<float> harshPerMinute{0.0f};
    std::atomic<float> harshHz{0.0f};
    std::atomic<float> plrDb{0.0f};
    std::atomic<float> inputPeakDb{mz48::floorDb};
    std::atomic<float> guardMaxDb{0.0f};
    std::atomic<float> toneSeconds{0.0f};
    std::atomic<float> toneLowDb{0.0f};
    std::atomic<float> toneLowMidDb{0.0f};
    std::atomic<float> tonePresDb{0.0f};
    std::atomic<float> toneAirDb{0.0f};
    std::atomic<float> tonePeakDb{0.0f};
    std::atomic<float> tonePeakHz{0.0f};
    std::atomic<juce::int64> time{0};
    std::atomic<float> streamedPeakDb{mz48::floorDb};
    std::atomic<float> streamedSeconds{0.0f};

    /** One float figure: its state attribute, its place in the record and in the published copy.
        "time", the one integer figure, is kept apart. */
    struct Field
    {
        const char* key;
        float mz48::BounceReport::*figure;
        std::atomic<float> PublishedReport::*published;
    };

    /** Every float figure, in the order the state block writes them after "time". A missing
        attribute reads as the figure's mz48::BounceReport default. */
    static const std::array<Field, 19> fields;

    /** Stores every float figure; "time" is stamped apart, when a render starts. */
    void storeFigures (const mz48::BounceReport& figures) noexcept;

    /** Every figure, "time" included, each with one atomic load. */
    mz48::BounceReport load() const noexcept;
};

} // namespace nolq
