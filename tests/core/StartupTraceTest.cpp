/*
 * Checks the text that a startup trace writes: stamps, statistics windows, stall announcements and
 * their recoveries. Some tests call the logging methods directly with the trace thread never
 * started and a clock set by hand. The others start the thread and play the message thread
 * themselves, answering by pumping messages or stalling by not doing so. A recording sink collects
 * the bytes, the helpers cut them into lines without their stamps, and the tests wait for a number
 * of matching lines rather than for fixed times. The record is shared with the sink, so it can
 * still be read after the trace has written its last line and gone.
 */
#include "core/StartupTrace.h"

#include "support/MessagePump.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace
{
/** The trace's output, read back line by line with the stamps. */
struct SinkRecord : testsupport::SinkRecord
{
    // The lock is needed because the trace thread may be writing while a test reads. Text after
    // the last newline is left out, so a half-written line is never returned: "a\nb" gives just
    // "a".
    std::vector<std::string> lines()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        std::vector<std::string> result;
        const std::string text = bytes.toString().toStdString();
        size_t start = 0;
        for (size_t end = text.find ('\n'); end != std::string::npos; end = text.find ('\n', start))
        {
            result.push_back (text.substr (start, end - start));
            start = end + 1;
        }
        return result;
    }
};

using testsupport::RecordingSink;

/** A clock that stands still until the test sets it. */
struct ManualClock
{
    // Shared with the function handed to the trace, so a later store is seen there and the cell
    // lives as long as either side. Starting at 1000 rather than 0 exposes a stamp that prints the
    // clock itself instead of the time since the trace began.
    std::shared_ptr<std::atomic<double>> ms = std::make_shared<std::atomic<double>> (1000.0);

    nolqdiag::StartupTrace::Clock function() const
    {
        return [cell = ms] { return cell->load(); };
    }
};

/** Real time plus an offset the test moves forward, to skip seconds without waiting. */
struct JumpingClock
{
    std::shared_ptr<std::atomic<double>> offset = std::make_shared<std::atomic<double>> (0.0);

    nolqdiag::StartupTrace::Clock function() const
    {
        // Real time keeps running underneath, so pings and the waits of the trace thread behave
        // normally between jumps.
        return [cell = offset] { return nolq::platform::highResolutionMilliseconds() + cell->load(); };
    }

    // Load and store are two separate steps, which is enough as long as a single thread does the
    // jumping; the trace side just reads.
    void jump (double ms) const { offset->store (offset->load() + ms); }
};

/** The text after the stamp, or the whole line when it has none. */
std::string body (const std::string& line)
{
    // The separator has two spaces after "ms", five characters in all: "    12.3 ms  first" gives
    // "first". The closing line's "0.0 ms to stop" has one space and is not taken for a stamp.
    const auto at = line.find (" ms  ");
    return at == std::string::npos ? line : line.substr (at + 5);
}

double stampOf (const std::string& line)
{
    // std::stod skips the padding in front of the number. It throws on a line that does not start
    // with a number, so use this on stamped lines.
    return std::stod (line.substr (0, line.find (" ms  ")));
}

// Works on a fresh copy of the lines at each call, so it may be used while the trace thread is
// writing. The pattern is searched for, not matched in full, so it needs its own ^ and $ where
// they matter.
std::vector<std::string> bodiesMatching (SinkRecord& record, const std::regex& pattern)
{
    std::vector<std::string> found;
    for (const auto& line : record.lines())
        if (std::regex_search (body (line), pattern))
            found.push_back (body (line));
    return found;
}

size_t countMatching (SinkRecord& record, const std::regex& pattern)
{
    return bodiesMatching (record, pattern).size();
}

// Waiting pumps the message thread, which also answers the trace's pings. Calling this therefore
// ends a message thread stall as a side effect.
bool waitForCount (SinkRecord& record, const std::regex& pattern, size_t count, int timeoutMs = 3000)
{
    return testsupport::pumpMessagesUntil ([&] { return countMatching (record, pattern) >= count; }, timeoutMs);
}

// msg_ms is "-" for a window in which no ping was answered, and gap_ms may be negative.
const std::regex statisticsLine (
    R"(^(S|SLOW) audio_ms \d+\.\d{3} late \d+ gap_ms -?\d+\.\d{2} msg_ms (-|\d+\.\d) blocks \d+$)");
// The colon right after the number keeps out the recovery lines, which read "STALL 1 over (...)".
const std::regex stallAnnouncement (R"(^STALL \d+: )");
} // namespace

struct StampCase
{
    // Time since the trace was constructed, not the value of the clock.
    double elapsedMs;
    const char* expected;
};

class StartupTraceStamp : public ::testing::TestWithParam<StampCase>
{
};

TEST_P (StartupTraceStamp, padsTheStampToEightCharacters)
{
    const ManualClock clock;
    auto record = std::make_shared<SinkRecord>();
    {
        nolqdiag::StartupTrace trace ("MZ-48", clock.function());
        trace.setSink (std::make_unique<RecordingSink> (record));
        clock.ms->store (1000.0 + GetParam().elapsedMs);
        trace.log ("processor: constructed");
        // Checked while the trace is alive, because its destructor adds a line of its own.
        ASSERT_EQ (record->lines().size(), 1u);
        EXPECT_EQ (record->lines()[0], std::string (GetParam().expected) + " ms  processor: constructed");
    }
}

// One decimal, rounded: 1234.56 becomes 1234.6 with two spaces in front. 123456.7 fills the eight
// characters exactly, and 12345678.9 needs ten and must not be cut.
INSTANTIATE_TEST_SUITE_P (Stamps, StartupTraceStamp,
                          ::testing::Values (StampCase { 0.0, "     0.0" }, StampCase { 5.0, "     5.0" },
                                             StampCase { 1234.56, "  1234.6" }, StampCase { 99999.9, " 99999.9" },
                                             StampCase { 123456.7, "123456.7" },
                                             StampCase { 12345678.9, "12345678.9" }));

TEST (StartupTrace, threadNameAndSnapshotLine)
{
    const nolqdiag::StartupTrace trace ("MZ-48");
    EXPECT_EQ (trace.getThreadName(), "MZ-48 startup trace");
    EXPECT_FALSE (trace.isThreadRunning());
    EXPECT_EQ (trace.snapshotLines ("audio thread (last to run the plug-in)"),
               juce::StringArray ("audio thread (last to run the plug-in): snapshots are macOS only"));
}

TEST (StartupTrace, logLinesShareOneStampAndFlushOnce)
{
    const ManualClock clock;
    auto record = std::make_shared<SinkRecord>();
    {
        nolqdiag::StartupTrace trace ("MZ-48", clock.function());
        trace.setSink (std::make_unique<RecordingSink> (record));

        clock.ms->store (1012.34);
        // The three escaped bytes are one minus sign in UTF-8. The comparison at the end is made
        // on bytes, so a conversion to another encoding on the way would fail it.
        trace.logLines (juce::StringArray ("first", "second", juce::String (juce::CharPointer_UTF8 ("dritte \xe2\x88\x92 3"))));
        EXPECT_EQ (record->flushes, 1);

        // An empty list writes no line and still flushes.
        trace.logLines ({});
        EXPECT_EQ (record->flushes, 2);

        clock.ms->store (1020.0);
        trace.log ("editor: creating");
        EXPECT_EQ (record->flushes, 3);
    }

    // The destructor's line comes last; the thread was never started, so stopping took no time.
    EXPECT_EQ (record->text(), std::string ("    12.3 ms  first\n"
                                            "    12.3 ms  second\n"
                                            "    12.3 ms  dritte \xe2\x88\x92 3\n"
                                            "    20.0 ms  editor: creating\n"
                                            "    20.0 ms  trace end (plug-in closed; trace thread took 0.0 ms to stop)\n"));
}

// The destructor's closing line has nowhere to go either, so the end of the test body is part of
// what is checked.
TEST (StartupTrace, withoutSinkEveryWriteIsDropped)
{
    nolqdiag::StartupTrace trace ("MZ-48");
    trace.log ("processor: constructed");
    trace.logLines (juce::StringArray ("a", "b"));
    trace.logLines ({});
    SUCCEED();
}

TEST (StartupTrace, statisticsLinesEveryWindowThenOnlySlowOnesAndAHeartbeat)
{
    const JumpingClock clock;
    auto record = std::make_shared<SinkRecord>();
    // Held by pointer so the test can destroy the trace at a chosen point and then read the line
    // its destructor wrote.
    auto trace = std::make_unique<nolqdiag::StartupTrace> ("MZ-48", clock.function());
    trace->setSink (std::make_unique<RecordingSink> (record));

    // The first window closes in the first pass, before any ping was answered.
    clock.jump (150.0);
    // Set before the thread starts, so the first window is sure to contain them. They are in
    // microseconds and printed in milliseconds: 412 becomes 0.412 and 350 becomes 0.35.
    trace->maxBlockUs = 412.0f;
    trace->maxGapUs = 350.0f;
    trace->blockCount = 9;
    ASSERT_TRUE (trace->startThread());

    ASSERT_TRUE (waitForCount (*record, statisticsLine, 1));
    EXPECT_EQ (bodiesMatching (*record, statisticsLine)[0], "S audio_ms 0.412 late 0 gap_ms 0.35 msg_ms - blocks 9");

    // Later windows, with the message thread pumped: measured pings, counters zeroed.
    ASSERT_TRUE (waitForCount (*record, statisticsLine, 4));
    const auto early = bodiesMatching (*record, statisticsLine);
    const std::regex measured (R"(^S audio_ms 0\.000 late 0 gap_ms 0\.00 msg_ms \d+\.\d blocks 0$)");
    EXPECT_TRUE (std::regex_match (early.back(), measured)) << early.back();
    for (const auto& line : early)
        EXPECT_EQ (line.rfind ("S ", 0), 0u) << line;

    // After 20 s of the trace's life only slow windows are written.
    const std::regex quietLine ("^from here on: a line only when something is slow, plus a heartbeat every 10 s$");
    clock.jump (20000.0);
    ASSERT_TRUE (waitForCount (*record, quietLine, 1));
    // Lines are only ever appended, so this count serves as the index of the first line written
    // after the announcement.
    const size_t beforeQuiet = record->lines().size();

    // One late block is enough to make a window slow, and the line has to show it although the
    // quiet phase has begun.
    trace->lateBlocks = 1;
    const std::regex slowLate (R"(^SLOW audio_ms \d+\.\d{3} late 1 )");
    ASSERT_TRUE (waitForCount (*record, slowLate, 1));
    testsupport::pumpMessagesFor (150);

    const auto quietLines = record->lines();
    // A test for the beginning of the line: "SLOW ..." does not begin with "S " and passes.
    for (size_t i = beforeQuiet; i < quietLines.size(); ++i)
        EXPECT_NE (body (quietLines[i]).rfind ("S ", 0), 0u) << "a plain window while quiet: " << quietLines[i];

    // Ten seconds on, one heartbeat line (written as "SLOW " should that window be slow).
    const std::regex plainLine ("^S audio_ms ");
    // Both counts are needed: the total shows that a heartbeat came at all, the plain ones that it
    // came no more than once.
    const auto statisticsBefore = countMatching (*record, statisticsLine);
    const auto plainBefore = countMatching (*record, plainLine);
    clock.jump (10000.0);
    ASSERT_TRUE (waitForCount (*record, statisticsLine, statisticsBefore + 1));
    testsupport::pumpMessagesFor (150);
    EXPECT_LE (countMatching (*record, plainLine), plainBefore + 1);

    // Destroying the trace ends its thread, so the line read next really is the last.
    trace.reset();
    const auto last = record->lines().back();
    EXPECT_TRUE (std::regex_match (body (last), std::regex (R"(^trace end \(plug-in closed; trace thread took \d+\.\d ms to stop\)$)")))
        << last;
}

TEST (StartupTrace, messageStallAndItsRecovery)
{
    auto record = std::make_shared<SinkRecord>();
    nolqdiag::StartupTrace trace ("MZ-48");
    trace.setSink (std::make_unique<RecordingSink> (record));
    ASSERT_TRUE (trace.startThread());

    // The test runs on the message thread: not pumping is a message thread that does not answer.
    juce::Thread::sleep (150);
    const auto stalls = bodiesMatching (*record, stallAnnouncement);
    // One announcement for the whole pause, not one for each check that finds the thread still
    // silent.
    ASSERT_EQ (stalls.size(), 1u) << record->text();
    std::smatch match;
    ASSERT_TRUE (std::regex_match (stalls[0], match,
                                   std::regex (R"(^STALL 1: audio flowing, message thread not answering for (\d+) ms\. Snapshots:$)")))
        << stalls[0];
    EXPECT_GE (std::stoi (match[1]), 20);

    // The pumping inside this wait is what lets the message thread answer again.
    EXPECT_TRUE (waitForCount (*record, std::regex (R"(^STALL 1 over \(message thread answering again\)$)"), 1));
}

TEST (StartupTrace, audioStallsAreNumberedSpacedAndCapped)
{
    const JumpingClock clock;
    auto record = std::make_shared<SinkRecord>();
    nolqdiag::StartupTrace trace ("MZ-48", clock.function());
    trace.setSink (std::make_unique<RecordingSink> (record));
    // Blocks of 50 ms: the audio has stalled once nothing was timed for more than 70 ms.
    trace.blockBudgetMs = 50.0f;
    ASSERT_TRUE (trace.startThread());

    // Renews the time of the last audio at each poll, using the trace's own clock so that jumps
    // are included. While this runs, the audio counts as flowing and the message thread answers
    // too.
    const auto untilWhileAudioFlows = [&] (const std::regex& pattern, size_t count, int timeoutMs)
    {
        return testsupport::pumpMessagesUntil (
            [&]
            {
                trace.lastAudioMs = trace.nowMs();
                return countMatching (*record, pattern) >= count;
            },
            timeoutMs);
    };
    // Can never match, as text would have to follow the end of the line. Used with the helper
    // above it makes a plain delay with audio flowing, and its result of false is ignored.
    const std::regex never ("^$never");

    // The first stall: audio stopped about 100 ms ago; then it comes back.
    untilWhileAudioFlows (never, 1, 30);
    clock.jump (100.0);
    ASSERT_TRUE (waitForCount (*record, stallAnnouncement, 1));
    std::smatch match;
    const auto first = bodiesMatching (*record, stallAnnouncement)[0];
    ASSERT_TRUE (std::regex_match (
        first, match,
        std::regex (R"(^STALL 1: audio stopped (\d+) ms ago, message thread (answering|not answering for \d+ ms)\. Snapshots:$)")))
        << first;
    // The last audio time was set just before the jump of 100 ms, so less is impossible. The upper
    // limit leaves room for slow scheduling.
    EXPECT_GE (std::stoi (match[1]), 100);
    EXPECT_LT (std::stoi (match[1]), 400);
    ASSERT_TRUE (untilWhileAudioFlows (std::regex (R"(^STALL 1 over \(audio is back\)$)"), 1, 3000));

    // Within 500 ms of the last stall line no new one is written.
    clock.jump (100.0);
    testsupport::pumpMessagesFor (60);
    EXPECT_EQ (countMatching (*record, stallAnnouncement), 1u);
    // Lets the audio return before the next jump, so the stop that follows is measured from a
    // fresh time.
    untilWhileAudioFlows (never, 1, 30);

    // Audio that stopped for 2 s or more is stopped, not stalled.
    clock.jump (2500.0);
    testsupport::pumpMessagesFor (60);
    EXPECT_EQ (countMatching (*record, stallAnnouncement), 1u);

    // Stall after stall until the cap; each a little over 500 ms apart.
    const std::regex recovery (R"(^STALL \d+ over \()");
    // One stall is already on record, so attempts 0 to 28 bring the count to 30 and the last four
    // must stay silent.
    for (int attempt = 0; attempt < 33; ++attempt)
    {
        const auto before = countMatching (*record, stallAnnouncement);
        const auto recovered = countMatching (*record, recovery);
        untilWhileAudioFlows (never, 1, 20);
        // 600 ms is beyond the 70 ms that make a stall and the 500 ms spacing, and below the 2 s
        // at which the audio counts as stopped.
        clock.jump (600.0);
        // Once the cap is reached nothing is expected, so the wait is short.
        const bool announced = waitForCount (*record, stallAnnouncement, before + 1, before < 30 ? 3000 : 100);
        EXPECT_EQ (announced, before < 30) << "after " << before << " stall lines";
        if (announced)
        {
            // The recovery is awaited before the next round; otherwise the next jump could prolong
            // the same stall instead of starting a new one.
            EXPECT_TRUE (untilWhileAudioFlows (recovery, recovered + 1, 3000));
        }
    }
    untilWhileAudioFlows (never, 1, 50);

    // Numbered 1..30 in order, spaced by more than 500 ms, every recovery repeating the last number.
    int last = 0;
    // Far enough in the past for the first announcement to pass the spacing check.
    double lastStamp = -1.0e9;
    for (const auto& line : record->lines())
    {
        // Kept in a variable because `match` points into this string.
        const auto text = body (line);
        if (std::regex_search (text, match, std::regex (R"(^STALL (\d+): )")))
        {
            EXPECT_EQ (std::stoi (match[1]), last + 1) << text;
            last = std::stoi (match[1]);
            // Stamps are rounded to 0.1 ms, so a true distance of just over 500 can read as
            // slightly less.
            EXPECT_GT (stampOf (line) - lastStamp, 499.9) << line;
            lastStamp = stampOf (line);
        }
        else if (std::regex_search (text, match, std::regex (R"(^STALL (\d+) over \()")))
        {
            EXPECT_EQ (std::stoi (match[1]), last) << text;
        }
    }
    EXPECT_EQ (last, 30);
}
