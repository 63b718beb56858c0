#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mz48ui
{

/** Runs a component's periodic tick on its window's vertical blank wherever one arrives, so that
    an open editor wakes the process no more often than its window already does; until the first
    vertical blank, and whenever they stop arriving, the tick's own timer runs it as before.

    Paced, the tick keeps its interval on average (a 60 Hz display ticks on every second vertical
    blank, a 100 Hz one after 30 or 40 ms), each tick within one display period of it, and a
    display no faster than the tick ticks on every vertical blank. Message thread only. */
class TickPacer : private juce::Timer
{
public:
    /** Paces `tick`, a timer its owner starts at `tickIntervalMs`, by the vertical blank of the
        window that `owner` is shown in. Also gives displays that name no refresh rate the tick's
        rate (see fillMissingRefreshRates). */
    TickPacer (juce::Component& owner, juce::Timer& tick, int tickIntervalMs);
    ~TickPacer() override;

    /** Ends the pacing for good: after this, only the tick's own timer calls it. */
    void stop();

    /** One vertical blank at nowMs (high-resolution milliseconds): takes the tick over from its
        timer on the first, and runs it on the later ones when it is due. */
    void vBlankAt (double nowMs);
    /** The watch at nowMs: after vBlankLostMs without a vertical blank the tick's timer runs it
        again. */
    void watchAt (double nowMs);

    /** Whether the vertical blank runs the tick (and the tick's timer is stopped). */
    bool isPacing() const noexcept { return pacing; }

    static constexpr int watchIntervalMs = 500;
    static constexpr double vBlankLostMs = 250.0;

    /** JUCE's Linux windows dispatch their paints from a timer at the display's refresh rate and
        guess 100 Hz where the display names none (a virtual framebuffer, some remote desktops).
        Nothing in the editor moves faster than its tick, so such a display gets the tick's rate:
        `hz` for every display without a rate; a display that names its rate keeps it. */
    static void fillMissingRefreshRates (juce::Array<juce::Displays::Display>& displays, double hz);

private:
    juce::Timer& tick;
    const double intervalMs;
    juce::VBlankAttachment attachment; ///< empty once stopped
    bool pacing = false;
    double lastVBlankMs = 0.0;
    double periodMs = 0.0; ///< the display's smoothed period; 0 until two vertical blanks were seen
    double owedMs = 0.0;   ///< time counted towards the next tick
    static constexpr double periodSmoothing = 0.1;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TickPacer)
};

} // namespace mz48ui
