// The Dynamics and After streaming rows, the six rows together, the status line and the
// small texts of the checks report.

#include "CheckReportTestSupport.h"

#include <limits>

namespace
{
using namespace checkreporttest;

// Feeds ReportFigures to the report functions and compares the returned state (-1 not known yet, 0
// something to fix, 1 OK) and the exact sentence. The Dynamics and After streaming tests hand a
// table and a row function to runTable, which starts each case from heardFigures, sets the target
// and then lets the case change the figures. The later tests call checkRows, statusLine,
// formatKiloHertz and the two counters directly, so they build their own figures or rows. The
// tests share no state and can run in any order.
TEST (CheckReport, Dynamics)
{
    // The bar is 8 dB for streaming and 10 dB for mastering, and a value on the bar passes. The
    // verdict goes by the raw figure and the sentence by the rounded one: 7.99 fails, yet reads
    // 8.0. Exactly 0 stands for no measurement, while -0.3 is a real, failing one.
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Listening to how much the mix moves."},
        {"not heard", [] (auto& f) { f.heardSeconds = 29.99f; }, both, -1, "Listening to how much the mix moves."},
        {"9 is OK for streaming", [] (auto& f) { f.plrDb = 9.0f; }, streaming, 1,
         "Plenty of movement left. Not squashed."},
        {"9 is squashed for mastering", [] (auto& f) { f.plrDb = 9.0f; }, mastering, 0,
         "This mix arrives already squashed (PLR 9.0 dB). If a limiter sits before the Sorvalin, move it after."},
        {"8 is the streaming bar", [] (auto& f) { f.plrDb = 8.0f; }, streaming, 1,
         "Plenty of movement left. Not squashed."},
        {"7.99 is under it", [] (auto& f) { f.plrDb = 7.99f; }, streaming, 0,
         "This mix arrives already squashed (PLR 8.0 dB). If a limiter sits before the Sorvalin, move it after."},
        {"10 is the mastering bar", [] (auto& f) { f.plrDb = 10.0f; }, mastering, 1,
         "Plenty of movement left. Not squashed."},
        {"9.99 is under it", [] (auto& f) { f.plrDb = 9.99f; }, mastering, 0,
         "This mix arrives already squashed (PLR 10.0 dB). If a limiter sits before the Sorvalin, move it after."},
        {"no loudness measured", [] (auto& f) { f.plrDb = 0.0f; }, both, -1, "Listening to how much the mix moves."},
        {"a measured PLR under 0", [] (auto& f) { f.plrDb = -0.3f; }, both, 0,
         "This mix arrives already squashed (PLR -0.3 dB). If a limiter sits before the Sorvalin, move it after."},
    };
    runTable (table, mz48::dynamicsRow);
}

TEST (CheckReport, AfterStreaming)
{
    // An encoded peak of -0.1 passes and -0.05 fails, although both print as 0.1 below zero. The
    // advised cut fits the peak plus 1 dB, rounded up: 0 gives 1, and 0.3 gives 1.3 and so 2.
    const std::vector<Case> table{
        {"fresh", [] (auto& f) { f = {}; }, both, -1, "Listening through a streaming encode (Opus, 96 kbps)."},
        {"29.9 s streamed, long past 30 s of song", [] (auto& f) { f.streamedSeconds = 29.9f; }, both, -1,
         "Listening through a streaming encode (Opus, 96 kbps)."},
        {"30 s streamed, nothing heard",
         [] (auto& f)
         {
             // Thirty streamed seconds are not enough alone; the heard clock must reach 30 too.
             f.heardSeconds = 0.0f;
             f.streamedSeconds = 30.0f;
         },
         both, -1, "Listening through a streaming encode (Opus, 96 kbps)."},
        {"30 s streamed and 30 s heard",
         [] (auto& f)
         {
             // Both clocks stand exactly on their limit, and the zero total shows that this row
             // does not depend on it.
             f.seconds = 0.0f;
             f.heardSeconds = 30.0f;
             f.streamedSeconds = 30.0f;
         },
         both, 1, "Peaks reach ~1.5 dBTP once encoded. No clipping on playback."},
        {"no streamed peak counted yet", [] (auto& f) { f.streamedPeakDb = -120.0f; }, both, -1,
         "Listening through a streaming encode (Opus, 96 kbps)."},
        {"-0.1 is OK", [] (auto& f) { f.streamedPeakDb = -0.1f; }, both, 1,
         "Peaks reach ~0.1 dBTP once encoded. No clipping on playback."},
        {"-0.05 asks for 1 dB", [] (auto& f) { f.streamedPeakDb = -0.05f; }, both, 0,
         "Encoding pushes peaks to ~0.1 dBTP, so it can click on playback. Bounce about 1 dB quieter to give the "
         "encoder room."},
        {"0 asks for 1 dB", [] (auto& f) { f.streamedPeakDb = 0.0f; }, both, 0,
         "Encoding pushes peaks to 0.0 dBTP, so it can click on playback. Bounce about 1 dB quieter to give the "
         "encoder room."},
        {"0.3 asks for 2 dB", [] (auto& f) { f.streamedPeakDb = 0.3f; }, both, 0,
         "Encoding pushes peaks to 0.3 dBTP, so it can click on playback. Bounce about 2 dB quieter to give the "
         "encoder room."},
        {"listen mode 3 changes nothing", [] (auto& f) { f.listenMode = mz48::listenAfterStreaming; }, both, 1,
         "Peaks reach ~1.5 dBTP once encoded. No clipping on playback."},
    };
    runTable (table, mz48::afterStreamingRow);
}

TEST (CheckReport, SixRowsInOrderWithTheirListenKeys)
{
    struct Expected
    {
        const char* title;
        int listenKey;
        const char* listeningText;
    };
    const Expected expected[]{
        {"Peaks", 0, "Play at least 30 seconds of the song."},
        {"Low end", 1, "Listening to the low end."},
        {"Tone", 0, "Listening to the overall tone."},
        {"Harshness", 2, "Listening for harsh spikes."},
        {"Dynamics", 0, "Listening to how much the mix moves."},
        {"After streaming", 3, "Listening through a streaming encode (Opus, 96 kbps)."},
    };
    // Default figures leave all six rows waiting. None of the waiting sentences has a minus, so
    // they are compared without text().
    const auto rows = mz48::checkRows ({});
    // A wrong count must stop the test here, since the loop indexes expected by the size of rows.
    ASSERT_EQ (rows.size(), std::size (expected));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (expected[i].title);
        EXPECT_EQ (rows[i].title, expected[i].title);
        EXPECT_EQ (rows[i].listenKey, expected[i].listenKey);
        EXPECT_EQ (rows[i].state, -1);
        EXPECT_EQ (rows[i].text, expected[i].listeningText);
    }
    EXPECT_EQ (mz48::knownCount (rows), 0);
    EXPECT_EQ (mz48::okCount (rows), 0);
}

TEST (CheckReport, TheTargetChangesPeaksAndDynamicsOnly)
{
    auto figures = heardFigures();
    // -2.0 dBTP is low enough for streaming but above the -3 dBTP that mastering wants, and a PLR
    // of 9 lies between the bars of 8 and 10. So one set of figures passes both rows for one
    // target and fails both for the other.
    figures.truePeakDb = -2.0f;
    figures.plrDb = 9.0f;
    const auto streamingRows = mz48::checkRows (figures);
    figures.mastering = true;
    const auto masteringRows = mz48::checkRows (figures);

    EXPECT_EQ (mz48::okCount (streamingRows), 6);
    EXPECT_EQ (mz48::okCount (masteringRows), 4);
    EXPECT_EQ (mz48::knownCount (masteringRows), 6);
    // These are Low end, Tone, Harshness and After streaming; 0 and 4 are the two rows that follow
    // the target.
    for (const size_t i : {1u, 2u, 3u, 5u})
        EXPECT_EQ (streamingRows[i].text, masteringRows[i].text) << i;
    EXPECT_EQ (masteringRows[0].state, 0);
    EXPECT_EQ (masteringRows[4].state, 0);
}

TEST (CheckReport, StatusLine)
{
    // juce::Time counts months from 0. Local time is asked for so that the expected clock holds in
    // whatever zone the test runs, and the 30 seconds show that the minute is not rounded up.
    const auto localMs = [] (int hours, int minutes)
    { return juce::Time (2026, 11, 21, hours, minutes, 30, 0, true).toMilliseconds(); };
    struct StatusCase
    {
        float seconds;
        bool held;
        juce::int64 time;
        const char* expected;
    };
    // Seconds are cut, not rounded, and minutes run past 60 without hours: 3725.6 becomes 3725,
    // which is 62 times 60 plus 5. The time of day appears on held reports but not on live ones.
    // The 1.0e30 case is capped at 1,000,000 seconds, which is 16666 minutes and 40 seconds.
    const StatusCase table[]{
        {0.0f, false, 0, "LIVE    0:00 HEARD"},
        {29.99f, false, 0, "LIVE    0:29 HEARD"},
        {30.0f, false, 0, "LIVE    0:30 HEARD"},
        {609.9f, false, 0, "LIVE    10:09 HEARD"},
        {3725.6f, false, localMs (16, 7), "LIVE    62:05 HEARD"},
        {3725.6f, true, localMs (0, 5), "LAST BOUNCE    62:05    12:05AM"},
        {185.0f, true, localMs (13, 7), "LAST BOUNCE    3:05    1:07PM"},
        {185.0f, true, localMs (12, 0), "LAST BOUNCE    3:05    12:00PM"},
        {185.0f, true, localMs (11, 59), "LAST BOUNCE    3:05    11:59AM"},
        {0.0f, true, localMs (16, 7), "LAST BOUNCE    0:00    4:07PM"},
        // Figures from a damaged state block: nothing undefined, a bounded clock.
        {1.0e30f, false, 0, "LIVE    16666:40 HEARD"},
        {std::numeric_limits<float>::quiet_NaN(), false, 0, "LIVE    0:00 HEARD"},
    };
    for (const auto& c : table)
    {
        ReportFigures f;
        f.seconds = c.seconds;
        f.reportHeld = c.held;
        f.time = c.time;
        EXPECT_EQ (mz48::statusLine (f), c.expected) << c.seconds;
    }
}

TEST (CheckReport, KiloHertzAndCounts)
{
    EXPECT_EQ (mz48::formatKiloHertz (3400.0f), "3.4 kHz");
    EXPECT_EQ (mz48::formatKiloHertz (1549.0f), "1.5 kHz");
    EXPECT_EQ (mz48::formatKiloHertz (0.0f), "0.0 kHz");

    // Rows 2, 4 and 5 keep the default state, which must count as not known for the total to be 3.
    std::vector<CheckRow> rows (6);
    rows[0].state = 1;
    rows[1].state = 0;
    rows[3].state = 1;
    EXPECT_EQ (mz48::knownCount (rows), 3);
    EXPECT_EQ (mz48::okCount (rows), 2);
}
} // namespace
