#include "ui/TickPacer.h"

#include <algorithm>

namespace mz48ui
{

namespace
{
/** The desktop's displays, which the framework hands out read-only; the windows made after this
    (and the ones that move or resize) read their refresh rate from here. */
juce::Array<juce::Displays::Display>& desktopDisplays()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    return displays.displays;
}
} // namespace

TickPacer::TickPacer (juce::Component& owner, juce::Timer& tickToPace, int tickIntervalMs)
    : tick (tickToPace), intervalMs (static_cast<double> (tickIntervalMs)),
      attachment (&owner, [this] { vBlankAt (juce::Time::getMillisecondCounterHiRes()); })
{
    fillMissingRefreshRates (desktopDisplays(), 1000.0 / intervalMs);
}

TickPacer::~TickPacer()
{
    stop();
}

void TickPacer::stop()
{
    pacing = false;
    stopTimer();
    attachment = juce::VBlankAttachment();
}

void TickPacer::vBlankAt (double nowMs)
{
    // Stopped: the attachment was let go.
    if (attachment.isEmpty())
        return;

    if (!pacing)
    {
        // The timer may have just ticked: the first paced tick comes an interval on.
        pacing = true;
        tick.stopTimer();
        startTimer (watchIntervalMs);
        lastVBlankMs = nowMs;
        owedMs = 0.0;
        periodMs = 0.0;
        return;
    }

    const double gap = nowMs - lastVBlankMs;
    lastVBlankMs = nowMs;

    // A display no faster than the tick, or a stall: tick now and count afresh, so that a late
    // tick is not made up by a burst.
    if (gap >= intervalMs)
    {
        owedMs = 0.0;
        tick.timerCallback();
        return;
    }

    // Whole intervals are counted against the display's period, smoothed so that a timer's
    // jitter does not move which vertical blank a tick falls on: the average stays on the
    // interval, and each tick is within one period of it.
    periodMs = periodMs > 0.0 ? periodMs + (gap - periodMs) * periodSmoothing : gap;
    owedMs += periodMs;
    if (owedMs < intervalMs - 0.5 * periodMs)
        return;

    owedMs -= intervalMs;
    tick.timerCallback();
}

void TickPacer::watchAt (double nowMs)
{
    if (!pacing || nowMs - lastVBlankMs <= vBlankLostMs)
        return;

    pacing = false;
    stopTimer();
    tick.startTimer (static_cast<int> (intervalMs));
}

void TickPacer::timerCallback()
{
    watchAt (juce::Time::getMillisecondCounterHiRes());
}

void TickPacer::fillMissingRefreshRates (juce::Array<juce::Displays::Display>& displays, double hz)
{
    // Below half a hertz the framework's rounding reads no rate at all.
    for (auto& display : displays)
        if (const double rate = display.verticalFrequencyHz.value_or (0.0); !(rate >= 0.5))
            display.verticalFrequencyHz = hz;
}

} // namespace mz48ui
