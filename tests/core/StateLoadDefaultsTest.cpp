// What a load reads from each attribute, and the defaults of those that are missing.

#include "StateBlockTestSupport.h"

#include <functional>

using namespace statetest;

// Loads small XML documents and checks what each attribute or child becomes, including those that
// are missing or unreadable. Each row of the table is one run of the parameterised test on its own
// processor: the optional preparation runs first, then the XML is wrapped in a block and loaded,
// then the row's check inspects the result. The preparations set values other than the defaults,
// so a default seen afterwards must come from the load. The expect helpers hold the checks that
// several rows share.
struct LoadCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    // May be null. Calling an empty std::function throws, so the test looks before it calls; the
    // check below has no such guard and must be set in every row.
    std::function<void (Processor&)> before;
    std::string xml;
    std::function<void (Processor&)> check;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of LoadCase. Without
// it a failure would print the row as raw bytes.
void PrintTo (const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class StateLoadDefaults : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P (StateLoadDefaults, readsWhatIsThereAndDefaultsTheRest)
{
    Processor processor;
    if (GetParam().before)
        GetParam().before (processor);
    load (processor, blockFromXml (GetParam().xml));
    GetParam().check (processor);
}

namespace
{
// Each value differs from what the bare root must give: 500 against 0, 4 against 0, true against
// false and 7 against 5.
void dirty (Processor& p)
{
    p.uiWidth = 500;
    p.currentProgram = 4;
    p.learnedInBounce = true;
    setPlain (p, "finish", 7.0f);
}

// The loudness is checked along with the trim because an unusable trim discards both: calTrimDb
// "nan" with calSongLufs "-9" still ends at -18.
void expectNotLocked (Processor& p)
{
    EXPECT_EQ (p.learnState.load(), mz48::learnWaiting);
    EXPECT_EQ (p.learnedTrimDb.load(), 0.0f);
    EXPECT_EQ (p.learnedSongLufs.load(), -18.0f);
    EXPECT_FALSE (p.getStateBlock().getRestoredCalibration().pending);
}

// Compares exactly, which works because the rows use numbers a float holds without rounding, such
// as -4.25 and -9.5.
void expectLocked (Processor& p, float trimDb, float songLufs)
{
    EXPECT_EQ (p.learnState.load(), mz48::learnLocked);
    EXPECT_EQ (p.learnedTrimDb.load(), trimDb);
    EXPECT_EQ (p.learnedSongLufs.load(), songLufs);
    EXPECT_TRUE (p.getStateBlock().getRestoredCalibration().pending);
    EXPECT_EQ (p.getStateBlock().getRestoredCalibration().trimDb, trimDb);
    EXPECT_EQ (p.getStateBlock().getRestoredCalibration().songLufs, songLufs);
}

// The report counts as held although no field gave a usable value: the BounceReport child alone
// decides that.
void expectDefaultReport (Processor& p)
{
    EXPECT_TRUE (p.reportHeld.load());
    EXPECT_EQ (p.report.time.load(), 0);
    for (const auto& field : reportMembers)
        EXPECT_EQ ((p.report.*field.member).load(), field.fallback) << field.name;
}

// A finite calTrimDb alone decides whether the learner is locked; the loudness only falls back to
// -18. 1e300 is finite as a double but too large for a float, so it is treated like an infinite
// trim. Missing attributes and parameters go back to their defaults, while a missing BounceReport
// leaves a held report as it was.
const LoadCase loadCases[] = {
    {"bareRootTakesEveryDefault", dirty, "<MZ48/>",
     [] (Processor& p)
     {
         EXPECT_EQ (p.uiWidth.load(), 0);
         EXPECT_EQ (p.getCurrentProgram(), 0);
         EXPECT_FALSE (p.learnedInBounce.load());
         // The preparation fills no report, so there is none for the load to leave in place.
         EXPECT_FALSE (p.reportHeld.load());
         expectNotLocked (p);
         // As the framework adopts a tree: a parameter without its child takes its default.
         EXPECT_NEAR (plain (p, "finish"), 5.0f, 1.0e-4f);
     }},
    {"attributesAreRead", nullptr,
     R"(<MZ48 uiWidth="1140" program="6" learnedInBounce="1" calTrimDb="-4.25" calSongLufs="-9.5"/>)",
     [] (Processor& p)
     {
         EXPECT_EQ (p.uiWidth.load(), 1140);
         EXPECT_EQ (p.getCurrentProgram(), 6);
         EXPECT_TRUE (p.learnedInBounce.load());
         expectLocked (p, -4.25f, -9.5f);
     }},
    {"trimWithoutLoudnessRestoresMinus18", nullptr, R"(<MZ48 calTrimDb="-2.5"/>)",
     [] (Processor& p) { expectLocked (p, -2.5f, -18.0f); }},
    {"trimIsNotClampedOnLoad", nullptr, R"(<MZ48 calTrimDb="-40" calSongLufs="-30"/>)",
     [] (Processor& p) { expectLocked (p, -40.0f, -30.0f); }},
    // The program is not applied: the values come from the children ("To Mastering" would
    // set finish 4 and bounceFor 1, "Default" finish 5).
    {"programAboveTheRangeLoadsAs7", dirty,
     R"(<MZ48 program="12"><PARAM id="finish" value="7.0"/><PARAM id="bounceFor" value="0"/></MZ48>)",
     [] (Processor& p)
     {
         EXPECT_EQ (p.getCurrentProgram(), 7);
         EXPECT_NEAR (plain (p, "finish"), 7.0f, 1.0e-4f);
         EXPECT_NEAR (plain (p, "bounceFor"), 0.0f, 1.0e-6f);
     }},
    {"programBelowTheRangeLoadsAs0", dirty, R"(<MZ48 program="-3"><PARAM id="finish" value="7.0"/></MZ48>)",
     [] (Processor& p)
     {
         EXPECT_EQ (p.getCurrentProgram(), 0);
         EXPECT_NEAR (plain (p, "finish"), 7.0f, 1.0e-4f);
     }},
    {"textsThatAreNotNumbersReadZero", dirty, R"(<MZ48 uiWidth="wide" program="pop" learnedInBounce="maybe"/>)",
     [] (Processor& p)
     {
         // Unreadable text does not keep the earlier value: the 500 set beforehand becomes 0.
         EXPECT_EQ (p.uiWidth.load(), 0);
         EXPECT_EQ (p.getCurrentProgram(), 0);
         EXPECT_FALSE (p.learnedInBounce.load());
     }},
    {"emptyReportTakesTheDefaults", nullptr, "<MZ48><BounceReport/></MZ48>", expectDefaultReport},
    {"reportLackingSomeFieldsDefaultsThose", nullptr,
     R"(<MZ48><BounceReport time="42" seconds="180.5" plrDb="9.25"/></MZ48>)",
     [] (Processor& p)
     {
         EXPECT_TRUE (p.reportHeld.load());
         EXPECT_EQ (p.report.time.load(), 42);
         EXPECT_EQ (p.report.seconds.load(), 180.5f);
         EXPECT_EQ (p.report.plrDb.load(), 9.25f);
         EXPECT_EQ (p.report.truePeakDb.load(), -120.0f);
         EXPECT_EQ (p.report.lowCorrelation.load(), 1.0f);
         // Unlike the other missing fields, this one has no fixed default here but takes the value
         // of seconds.
         EXPECT_EQ (p.report.heardSeconds.load(), 180.5f) << "a report saved before the heard time was kept";
     }},
    {"reportWithItsHeardTimeKeepsIt", nullptr, R"(<MZ48><BounceReport seconds="180.5" heardSeconds="12.25"/></MZ48>)",
     [] (Processor& p) { EXPECT_EQ (p.report.heardSeconds.load(), 12.25f); }},
    {"noReportChildLeavesTheHeldReport", fillReport, "<MZ48/>", expectFilledReport},
    {"nonFiniteTrimCountsAsNoCalibration", nullptr, R"(<MZ48 calTrimDb="nan" calSongLufs="-9"/>)", expectNotLocked},
    {"infiniteTrimCountsAsNoCalibration", nullptr, R"(<MZ48 calTrimDb="-inf"/>)", expectNotLocked},
    {"trimOverflowingAFloatCountsAsNoCalibration", nullptr, R"(<MZ48 calTrimDb="1e300"/>)", expectNotLocked},
    {"nonFiniteLoudnessIsMinus18", nullptr, R"(<MZ48 calTrimDb="-1" calSongLufs="nan"/>)",
     [] (Processor& p) { expectLocked (p, -1.0f, -18.0f); }},
    {"nonFiniteReportFieldsTakeTheirDefaults", nullptr,
     R"(<MZ48><BounceReport time="nan" seconds="inf" truePeakDb="nan" lowCorrelation="-inf" lowSideDb="1e300" streamedPeakDb="nan"/></MZ48>)",
     expectDefaultReport},
};
} // namespace

INSTANTIATE_TEST_SUITE_P (Attributes, StateLoadDefaults, ::testing::ValuesIn (loadCases),
                          [] (const ::testing::TestParamInfo<LoadCase>& row) { return std::string (row.param.name); });
