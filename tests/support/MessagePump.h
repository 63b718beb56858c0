#pragma once

#include <functional>

/** Runs the test's message loop by hand: the suite runs on the message thread, so
    anything posted with callAsync (undo commits, trace heartbeats, timers) runs only
    while a test pumps. */
namespace testsupport
{

/** Dispatches every message that is pending now, and those they post in turn. */
void pumpPendingMessages();

/** Keeps dispatching for about the given time. */
void pumpMessagesFor (int milliseconds);

/** Dispatches until the condition holds or the time is up; returns the condition. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

} // namespace testsupport
