/*
 * Copies a bounce report between its plain form and its atomic form by walking one table of member
 * pointers. Storing and loading use the same rows, so a float figure is added in one place. Each
 * figure is atomic by itself but the set is not: a load during a store can mix old and new
 * figures.
 */
#include "core/PublishedReport.h"

namespace nolq
{

using Report = mz48::BounceReport;

// Both pointers in a row must name the same figure; a mix-up still compiles, because every figure
// is a float. The array size must match the number of rows, as a missing row would leave null
// member pointers for the loops to follow.
const std::array<PublishedReport::Field, 19> PublishedReport::fields{{
    {"seconds", &Report::seconds, &PublishedReport::seconds},
    {"truePeakDb", &Report::truePeakDb, &PublishedReport::truePeakDb},
    {"lowCorrelation", &Report::lowCorrelation, &PublishedReport::lowCorrelation},
    {"lowSideDb", &Report::lowSideDb, &PublishedReport::lowSideDb},
    {"harshPerMinute", &Report::harshPerMinute, &PublishedReport::harshPerMinute},
    {"harshHz", &Report::harshHz, &PublishedReport::harshHz},
    {"plrDb", &Report::plrDb, &PublishedReport::plrDb},
    {"inputPeakDb", &Report::inputPeakDb, &PublishedReport::inputPeakDb},
    {"guardMaxDb", &Report::guardMaxDb, &PublishedReport::guardMaxDb},
    {"toneSeconds", &Report::toneSeconds, &PublishedReport::toneSeconds},
    {"toneLowDb", &Report::toneLowDb, &PublishedReport::toneLowDb},
    {"toneLowMidDb", &Report::toneLowMidDb, &PublishedReport::toneLowMidDb},
    {"tonePresDb", &Report::tonePresDb, &PublishedReport::tonePresDb},
    {"toneAirDb", &Report::toneAirDb, &PublishedReport::toneAirDb},
    {"tonePeakDb", &Report::tonePeakDb, &PublishedReport::tonePeakDb},
    {"tonePeakHz", &Report::tonePeakHz, &PublishedReport::tonePeakHz},
    {"streamedPeakDb", &Report::streamedPeakDb, &PublishedReport::streamedPeakDb},
    {"streamedSeconds", &Report::streamedSeconds, &PublishedReport::streamedSeconds},
    {"heardSeconds", &Report::heardSeconds, &PublishedReport::heardSeconds},
}};

void PublishedReport::storeFigures (const mz48::BounceReport& figures) noexcept
{
    for (const auto& field : fields)
        (this->*field.published).store (figures.*field.figure);
}

mz48::BounceReport PublishedReport::load() const noexcept
{
    mz48::BounceReport figures;
    // Read separately from the table, so it may belong to a different moment than the figures
    // below.
    figures.time = time.load();
    for (const auto& field : fields)
        figures.*field.figure = (this->*field.published).load();
    return figures;
}

} // namespace nolq
