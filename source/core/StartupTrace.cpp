/*
 * Writes stamped lines to an optional sink and runs a watchdog that looks for stalls of the audio
 * and message threads. Each pass checks the outstanding ping to the message thread, compares the
 * last block time with the clock, reports a stall's start or end, waits, and sums up the counters
 * about every 100 ms. Audio figures arrive through public atomics, while the watchdog's own memory
 * stays on its thread. The lock guards the sink, so lines may come from any thread.
 */
#include "core/StartupTrace.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace nolqdiag
{

namespace
{
constexpr double quietAfterMs = 20000.0;
constexpr double heartbeatLineMs = 10000.0;
constexpr double windowMs = 100.0;
constexpr double slowPingMs = 20.0;
constexpr double stallSlackMs = 20.0;
constexpr double audioStoppedMs = 2000.0;
constexpr double audioBackMs = 40.0;
constexpr double stallLineSpacingMs = 500.0;
constexpr int maximumStallLines = 30;
constexpr int passWaitMs = 10;
constexpr int stopTimeoutMs = 2000;

// Both marks are negative, so an answer time of zero or more can't be mistaken for them.
constexpr double pingUnanswered = -1.0;
constexpr double pingNeverPosted = -2.0;

/** Milliseconds as the nearest whole number, halves to the even neighbour. */
juce::String wholeMilliseconds (double ms)
{
    return juce::String (static_cast<juce::int64> (std::nearbyint (ms)));
}
} // namespace

/** What the watchdog remembers from one pass to the next; lives on its thread only. */
struct StartupTrace::Watchdog
{
    // Starts as never posted, which makes the first pass send a ping at once without measuring
    // one.
    std::shared_ptr<std::atomic<double>> heartbeat = std::make_shared<std::atomic<double>> (pingNeverPosted);
    double pingPostedMs = 0.0;
    double windowPingMax = -1.0; // -1: no ping measured in this window
    bool slowPing = false;
    bool quiet = false;
    double lastHeartbeatLine = 0.0;
    double lastWindow = 0.0;
    double lastStallLine = -1.0e9;
    int stallCount = 0;
    bool inStall = false;
    bool audioStall = false;
    bool audioSeen = false;
    double lastAudioSeen = 0.0;
};

// The initialisers run in the order of the members' declaration: the clock must be declared before
// the start time, which already calls it.
StartupTrace::StartupTrace (const juce::String& traceName, Clock clockMs)
    : juce::Thread (traceName + " startup trace"), clock (std::move (clockMs)), startMs (clock()),
      alive (std::make_shared<std::atomic<bool>> (true))
{
}

StartupTrace::~StartupTrace()
{
    // Cleared first, so a ping still queued returns before it touches a member of the dead trace.
    // The sink goes last, since the closing line still needs it.
    alive->store (false);
    signalThreadShouldExit();
    notify();

    const double stopStart = clock();
    stopThread (stopTimeoutMs);
    const double stopTook = clock() - stopStart;

    log ("trace end (plug-in closed; trace thread took " + juce::String (stopTook, 1) + " ms to stop)");
    alive.reset();

    const nolq::platform::ScopedLock entered (lock);
    sink.reset();
}

double StartupTrace::nowMs() const
{
    return clock();
}

void StartupTrace::setSink (std::unique_ptr<juce::OutputStream> newSink)
{
    // The lock keeps a line in progress from losing its stream; the previous sink is deleted while
    // it is held.
    const nolq::platform::ScopedLock entered (lock);
    sink = std::move (newSink);
}

juce::String StartupTrace::stampNow() const
{
    return juce::String (clock() - startMs, 1).paddedLeft (' ', 8);
}

// The caller holds the lock and has found a sink; neither is checked here.
void StartupTrace::writeLocked (const juce::String& stamp, const juce::String& line)
{
    const auto text = stamp + " ms  " + line + "\n";
    sink->write (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void StartupTrace::log (const juce::String& line)
{
    const nolq::platform::ScopedLock entered (lock);
    if (sink == nullptr)
        return;

    // Stamped while the lock is held, so lines from several threads land in the order of their
    // stamps.
    writeLocked (stampNow(), line);
    sink->flush();
}

void StartupTrace::logLines (const juce::StringArray& lines)
{
    const nolq::platform::ScopedLock entered (lock);
    if (sink == nullptr)
        return;

    const auto stamp = stampNow();
    for (const auto& line : lines)
        writeLocked (stamp, line);
    sink->flush();
}

juce::StringArray StartupTrace::snapshotLines (const juce::String& sectionName) const
{
    return juce::StringArray (sectionName + ": snapshots are macOS only");
}

void StartupTrace::run()
{
    Watchdog w;
    while (!threadShouldExit())
        watchdogPass (w);
}

void StartupTrace::postPing (Watchdog& w)
{
    // A fresh cell per ping, so a late answer to an old ping cannot disturb this one.
    auto cell = std::make_shared<std::atomic<double>> (pingUnanswered);
    w.heartbeat = cell;
    w.pingPostedMs = clock();

    // Captures no this, because the call can outlive the trace: the cell and the token are shared,
    // and the clock is a copy. The raw pointer is used only after the token has been read as true.
    juce::MessageManager::callAsync (
        [cell, token = alive, snapshotThread = &messageSnapshotThread, answerClock = clock]
        {
            if (!token->load())
                return;
            snapshotThread->store (0);
            cell->store (answerClock());
        });
}

void StartupTrace::watchdogPass (Watchdog& w)
{
    const double e = clock() - startMs;
    if (e >= quietAfterMs && !w.quiet)
    {
        w.quiet = true;
        log ("from here on: a line only when something is slow, plus a heartbeat every 10 s");
        w.lastHeartbeatLine = e;
    }

    const double answered = w.heartbeat->load();
    if (answered == pingUnanswered)
    {
        // An unanswered ping counts with its wait so far, so a blocked message thread shows up in
        // the statistics before it answers. No second ping is sent meanwhile.
        const double waiting = clock() - w.pingPostedMs;
        w.windowPingMax = std::max (w.windowPingMax, waiting);
        if (waiting > slowPingMs)
            w.slowPing = true;
    }
    else
    {
        if (answered >= 0.0)
            w.windowPingMax = std::max (w.windowPingMax, answered - w.pingPostedMs);
        postPing (w);
    }

    const double now = clock();
    const double audioMs = lastAudioMs.load();
    // Only a changed block time proves that audio runs; an old value left standing must not arm
    // the stall check.
    if (audioMs != w.lastAudioSeen)
    {
        w.audioSeen = true;
        w.lastAudioSeen = audioMs;
    }
    const double audioGap = audioMs > 0.0 ? now - audioMs : 0.0;
    // Only a ping left over from an earlier pass is waiting. The one this pass may just
    // have posted is not: counting it would keep a message stall from ever ending.
    const double pingWait = answered == pingUnanswered ? now - w.pingPostedMs : 0.0;

    // With a 10 ms block, a gap above 30 ms and below 2000 ms is a stall. A longer gap counts as
    // audio that has stopped.
    const bool audioStalled = w.audioSeen && audioGap > static_cast<double> (blockBudgetMs.load()) + stallSlackMs &&
                              audioGap < audioStoppedMs;
    const bool messageSlow = pingWait > slowPingMs;

    // At most 30 stall lines, more than 500 ms apart, so a long stall can't flood the log.
    if ((audioStalled || messageSlow) && w.stallCount < maximumStallLines && e - w.lastStallLine > stallLineSpacingMs)
    {
        ++w.stallCount;
        w.lastStallLine = e;

        const juce::String audioPart =
            audioStalled ? "audio stopped " + wholeMilliseconds (audioGap) + " ms ago" : juce::String ("audio flowing");
        const juce::String messagePart =
            messageSlow ? "not answering for " + wholeMilliseconds (pingWait) + " ms" : juce::String ("answering");
        log ("STALL " + juce::String (w.stallCount) + ": " + audioPart + ", message thread " + messagePart +
             ". Snapshots:");

        juce::StringArray sections;
        if (messageSnapshotThread.load() != 0)
            sections.addArray (snapshotLines ("main (message) thread"));
        if (audioStalled && audioSnapshotThread.load() != 0)
            sections.addArray (snapshotLines ("audio thread (last to run the plug-in)"));
        // During shutdown the sections are dropped, so that the thread ends sooner.
        if (!threadShouldExit())
            logLines (sections);

        w.inStall = true;
        w.audioStall = audioStalled;
    }

    // The kind noted at the start decides what ends a stall: a block less than 40 ms old for
    // audio, no waiting ping for messages. If both were stalled, audio decides.
    if (w.inStall && (w.audioStall ? audioGap < audioBackMs : pingWait <= 0.0))
    {
        log ("STALL " + juce::String (w.stallCount) + " over (" +
             (w.audioStall ? "audio is back" : "message thread answering again") + ")");
        w.inStall = false;
    }

    if (audioGap >= audioStoppedMs)
        w.audioSeen = false;

    // The destructor's notify cuts this wait short, which a plain sleep would not allow.
    wait (passWaitMs);

    const double elapsedNow = clock() - startMs;
    if (elapsedNow - w.lastWindow >= windowMs)
    {
        w.lastWindow = elapsedNow;
        writeStatistics (w, e, w.quiet);
    }
}

void StartupTrace::writeStatistics (Watchdog& w, double e, bool quiet)
{
    // Each exchange reads and resets in one step, so a block finishing at that moment is counted
    // in this window or the next, not lost.
    const float b = maxBlockUs.exchange (0.0f);
    const float g = maxGapUs.exchange (0.0f);
    const int late = lateBlocks.exchange (0);
    const int blocks = blockCount.exchange (0);

    // Gaps arrive in microseconds: 2500 is 2.5 ms and counts as slow. A single late block is
    // enough too.
    const bool slow = late > 0 || static_cast<double> (g) / 1000.0 > 2.0 || w.windowPingMax > slowPingMs || w.slowPing;

    bool write = !quiet || slow;
    // Only this branch moves the heartbeat time, so SLOW lines in between don't delay the next
    // heartbeat.
    if (quiet && e - w.lastHeartbeatLine >= heartbeatLineMs)
    {
        write = true;
        w.lastHeartbeatLine = e;
    }

    if (write)
    {
        const juce::String ping = w.windowPingMax < 0.0 ? juce::String ("-") : juce::String (w.windowPingMax, 1);
        log (juce::String (quiet && slow ? "SLOW " : "S ") + "audio_ms " +
             juce::String (static_cast<double> (b) / 1000.0, 3) + " late " + juce::String (late) + " gap_ms " +
             juce::String (static_cast<double> (g) / 1000.0, 2) + " msg_ms " + ping + " blocks " +
             juce::String (blocks));
    }

    // Reset even when no line was written, so each window is judged by its own pings.
    w.slowPing = false;
    w.windowPingMax = -1.0;
}

} // namespace nolqdiag
