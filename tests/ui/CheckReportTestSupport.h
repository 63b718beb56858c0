#pragma once

// The checks report tests' tables: figures of a song heard with nothing wrong, and cases that
// change one figure and give the row's state and sentence.

#include "ui/CheckReport.h"
#include "ui/PaintHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace checkreporttest
{
using mz48::CheckRow;
using mz48::ReportFigures;

/** The expected sentences write the typographic minus U+2212 as '~' (no sentence has a tilde). */
inline juce::String text (const char* withTilde)
{
    return juce::String (withTilde).replace ("~", mz48ui::minusSign());
}

enum Target
{
    streaming,
    mastering,
    both
};

struct Case
{
    const char* name;
    std::function<void (ReportFigures&)> set;
    Target target;
    int state;
    const char* expected;
};

/** Figures of a song heard long enough for every check, with nothing wrong in them. */
inline ReportFigures heardFigures()
{
    ReportFigures f;
    f.seconds = 120.0f;
    f.heardSeconds = 110.0f;
    f.toneSeconds = 90.0f;
    f.streamedSeconds = 100.0f;
    f.inputPeakDb = -6.0f;
    f.truePeakDb = -3.5f;
    f.lowCorrelation = 0.9f;
    f.lowSideDb = -20.0f;
    f.plrDb = 11.0f;
    f.streamedPeakDb = -1.5f;
    return f;
}

inline void runTable (const std::vector<Case>& table, CheckRow (*rowOf) (const ReportFigures&))
{
    for (const auto& c : table)
        for (const bool isMastering : {false, true})
        {
            if ((c.target == streaming && isMastering) || (c.target == mastering && !isMastering))
                continue;
            SCOPED_TRACE (juce::String (c.name) + (isMastering ? " (mastering)" : " (streaming)"));
            auto figures = heardFigures();
            figures.mastering = isMastering;
            c.set (figures);
            const auto row = rowOf (figures);
            EXPECT_EQ (row.state, c.state);
            EXPECT_EQ (row.text, text (c.expected));
        }
}
} // namespace checkreporttest
