// The report's one table of figures, as publishing, the state block and the checks use it.

#include "core/PublishedReport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
/** A report whose every figure differs from every other and from its default. */
mz48::BounceReport distinctReport()
{
    mz48::BounceReport r;
    // The time is not one of the float figures. It is set to something other than 42, so a store
    // that copied it would show in the last test.
    r.time = 1766300000123;
    r.seconds = 1.5f;
    r.truePeakDb = -2.5f;
    r.lowCorrelation = 0.25f;
    r.lowSideDb = -3.5f;
    r.harshPerMinute = 4.5f;
    r.harshHz = 5.5f;
    r.plrDb = 6.5f;
    r.inputPeakDb = -7.5f;
    r.guardMaxDb = 8.5f;
    r.toneSeconds = 9.5f;
    r.toneLowDb = 10.5f;
    r.toneLowMidDb = 11.5f;
    r.tonePresDb = 12.5f;
    r.toneAirDb = 13.5f;
    r.tonePeakDb = 14.5f;
    r.tonePeakHz = 15.5f;
    r.streamedPeakDb = -16.5f;
    r.streamedSeconds = 17.5f;
    r.heardSeconds = 18.5f;
    return r;
}

// Exact equality fits because storing and loading should only copy the figures. The time is left
// out, since the caller expects it to differ between the two reports.
void expectSameFigures (const mz48::BounceReport& a, const mz48::BounceReport& b)
{
    EXPECT_EQ (a.seconds, b.seconds);
    EXPECT_EQ (a.truePeakDb, b.truePeakDb);
    EXPECT_EQ (a.lowCorrelation, b.lowCorrelation);
    EXPECT_EQ (a.lowSideDb, b.lowSideDb);
    EXPECT_EQ (a.harshPerMinute, b.harshPerMinute);
    EXPECT_EQ (a.harshHz, b.harshHz);
    EXPECT_EQ (a.plrDb, b.plrDb);
    EXPECT_EQ (a.inputPeakDb, b.inputPeakDb);
    EXPECT_EQ (a.guardMaxDb, b.guardMaxDb);
    EXPECT_EQ (a.toneSeconds, b.toneSeconds);
    EXPECT_EQ (a.toneLowDb, b.toneLowDb);
    EXPECT_EQ (a.toneLowMidDb, b.toneLowMidDb);
    EXPECT_EQ (a.tonePresDb, b.tonePresDb);
    EXPECT_EQ (a.toneAirDb, b.toneAirDb);
    EXPECT_EQ (a.tonePeakDb, b.tonePeakDb);
    EXPECT_EQ (a.tonePeakHz, b.tonePeakHz);
    EXPECT_EQ (a.streamedPeakDb, b.streamedPeakDb);
    EXPECT_EQ (a.streamedSeconds, b.streamedSeconds);
    EXPECT_EQ (a.heardSeconds, b.heardSeconds);
}
} // namespace

TEST (PublishedReport, everyFloatFigureHasOneRowOfItsOwn)
{
    const auto& fields = nolq::PublishedReport::fields;
    std::set<std::string> keys;
    for (size_t i = 0; i < fields.size(); ++i)
    {
        keys.insert (fields[i].key);
        // Stopping at j < i meets each pair once and never compares a row with itself: row 2 is
        // checked against rows 0 and 1.
        for (size_t j = 0; j < i; ++j)
        {
            EXPECT_NE (fields[i].figure, fields[j].figure) << fields[i].key << " and " << fields[j].key;
            EXPECT_NE (fields[i].published, fields[j].published) << fields[i].key << " and " << fields[j].key;
        }
    }
    // The set drops a repeated key, so two rows sharing one would leave it smaller than the table.
    EXPECT_EQ (keys.size(), fields.size());
}

TEST (PublishedReport, storedFiguresComeBackEachInItsPlaceAndTheTimeIsLeftAlone)
{
    nolq::PublishedReport report;
    report.time = 42;
    const auto figures = distinctReport();
    report.storeFigures (figures);

    // Some figures are read straight from the report before load() is used. If storing and loading
    // both swapped the same two figures, the round trip below would still match, while a direct
    // read can show the swap.
    EXPECT_EQ (report.seconds.load(), 1.5f);
    EXPECT_EQ (report.heardSeconds.load(), 18.5f);
    EXPECT_EQ (report.truePeakDb.load(), -2.5f);
    EXPECT_EQ (report.streamedPeakDb.load(), -16.5f);
    EXPECT_EQ (report.tonePeakHz.load(), 15.5f);

    const auto loaded = report.load();
    expectSameFigures (loaded, figures);
    EXPECT_EQ (loaded.time, 42) << "only a render or a load stamps the time";
}
