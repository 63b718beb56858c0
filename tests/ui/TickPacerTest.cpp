// The tick paced by a window's vertical blank: its average interval at the rates displays run
// at, the hand-over between the vertical blank and the tick's own timer, and the refresh rate a
// display that names none is given.

#include "ui/TickPacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr int tickMs = 33;

/** A tick that records when it ran, on the clock the test feeds the pacer. */
struct RecordingTick : juce::Timer
{
    double nowMs = 0.0;
    long blank = 0; ///< which vertical blank is being fed
    std::vector<double> ranAt;
    std::vector<long> ranOnBlank;
    void timerCallback() override
    {
        ranAt.push_back (nowMs);
        ranOnBlank.push_back (blank);
    }
};

struct Paced
{
    juce::Component window; // never on the desktop: the test is its vertical blank
    RecordingTick tick;
    mz48ui::TickPacer pacer{window, tick, tickMs};

    Paced() { tick.startTimer (tickMs); }

    void vBlankAt (double ms)
    {
        tick.nowMs = ms;
        ++tick.blank;
        pacer.vBlankAt (ms);
    }
};

struct Intervals
{
    double mean = 0.0, shortest = std::numeric_limits<double>::max(), longest = 0.0;
};

Intervals intervalsOf (const std::vector<double>& times)
{
    Intervals r;
    for (size_t i = 1; i < times.size(); ++i)
    {
        const double d = times[i] - times[i - 1];
        r.shortest = std::min (r.shortest, d);
        r.longest = std::max (r.longest, d);
    }
    r.mean = (times.back() - times.front()) / static_cast<double> (times.size() - 1);
    return r;
}

class TickPacerRate : public ::testing::TestWithParam<double>
{
};

TEST_P (TickPacerRate, TicksEvery33MsOnAverageOnTheNearestVerticalBlanks)
{
    const double hz = GetParam();
    const double period = 1000.0 / hz;
    Paced paced;
    // A minute of vertical blanks, each up to 1.5 ms (and a tenth of a period) early or late, as
    // a busy timer's are.
    const double jitterMs = std::min (1.5, 0.1 * period);
    unsigned noise = 12345u;
    for (int i = 0; i < static_cast<int> (60.0 * hz); ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const double jitter = 2.0 * jitterMs * (static_cast<double> (noise >> 8) / 16777216.0 - 0.5);
        paced.vBlankAt (1000.0 + i * period + jitter);
    }

    ASSERT_TRUE (paced.pacer.isPacing());
    EXPECT_FALSE (paced.tick.isTimerRunning());
    const auto& ran = paced.tick.ranAt;
    ASSERT_GT (ran.size(), 100u);

    // A display no faster than the tick runs it on every vertical blank; a faster one keeps the
    // tick's own 33 ms on average.
    const double mean = (ran.back() - ran.front()) / static_cast<double> (ran.size() - 1);
    EXPECT_NEAR (mean, std::max (period, static_cast<double> (tickMs)), 0.01 * tickMs) << hz << " Hz";

    // Each tick waits the whole number of vertical blanks just under or just over 33 ms (one or
    // two at 60 Hz, three or four at 100 Hz), however the blanks jitter.
    const double blanksPerTick = tickMs / period;
    const long fewest = std::max (1L, static_cast<long> (std::floor (blanksPerTick)));
    const long most = std::max (1L, static_cast<long> (std::ceil (blanksPerTick)));
    const auto& onBlank = paced.tick.ranOnBlank;
    for (size_t i = 1; i < onBlank.size(); ++i)
    {
        const long blanks = onBlank[i] - onBlank[i - 1];
        ASSERT_GE (blanks, fewest) << hz << " Hz, tick " << i;
        ASSERT_LE (blanks, most) << hz << " Hz, tick " << i;
    }
}

// 1000/33 Hz is JUCE's timer for the rate a display without one is given; the rest are displays.
INSTANTIATE_TEST_SUITE_P (Displays, TickPacerRate,
                          ::testing::Values (1000.0 / 33.0, 30.0, 48.0, 50.0, 59.94, 60.0, 75.0, 100.0, 120.0, 144.0,
                                             165.0, 240.0));

TEST (TickPacer, TheFirstVerticalBlankTakesTheTickOverAndItsTimerComesBackWhenTheyStop)
{
    Paced paced;
    EXPECT_FALSE (paced.pacer.isPacing());
    EXPECT_TRUE (paced.tick.isTimerRunning());

    paced.vBlankAt (1000.0);
    EXPECT_TRUE (paced.pacer.isPacing());
    EXPECT_FALSE (paced.tick.isTimerRunning());
    EXPECT_TRUE (paced.tick.ranAt.empty()) << "the timer may have just ticked: the first paced tick waits";
    paced.vBlankAt (1016.7);
    paced.vBlankAt (1033.3);
    EXPECT_EQ (paced.tick.ranAt.size(), 1u);

    // The watch lets a quarter of a second pass without a vertical blank, no more.
    paced.pacer.watchAt (1033.3 + 250.0);
    EXPECT_TRUE (paced.pacer.isPacing());
    EXPECT_FALSE (paced.tick.isTimerRunning());
    paced.pacer.watchAt (1033.3 + 251.0);
    EXPECT_FALSE (paced.pacer.isPacing());
    EXPECT_TRUE (paced.tick.isTimerRunning());
    EXPECT_EQ (paced.tick.getTimerInterval(), tickMs);

    // Vertical blanks that come back take it over again.
    paced.vBlankAt (2000.0);
    EXPECT_TRUE (paced.pacer.isPacing());
    EXPECT_FALSE (paced.tick.isTimerRunning());
}

TEST (TickPacer, AfterAStallTheNextTickIsOneIntervalOnNotABurst)
{
    Paced paced;
    double t = 1000.0;
    for (int i = 0; i < 60; ++i, t += 1000.0 / 60.0)
        paced.vBlankAt (t);
    const size_t before = paced.tick.ranAt.size();

    // 200 ms without a vertical blank (a busy message thread), then 60 Hz again.
    t += 200.0;
    const double stallEnd = t;
    for (int i = 0; i < 6; ++i, t += 1000.0 / 60.0)
        paced.vBlankAt (t);
    const std::vector<double> after (paced.tick.ranAt.begin() + static_cast<long> (before), paced.tick.ranAt.end());
    ASSERT_EQ (after.size(), 3u) << "the late tick at once, then one every second vertical blank";
    EXPECT_DOUBLE_EQ (after[0], stallEnd);
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_NEAR (after[i] - after[i - 1], 2000.0 / 60.0, 0.01);
}

TEST (TickPacer, StoppedItNeverTicksAndLeavesTheTimerAlone)
{
    Paced paced;
    paced.pacer.stop();
    for (int i = 0; i < 10; ++i)
        paced.vBlankAt (1000.0 + 33.0 * i);
    EXPECT_TRUE (paced.tick.ranAt.empty());
    EXPECT_FALSE (paced.pacer.isPacing());
    EXPECT_TRUE (paced.tick.isTimerRunning());
}

TEST (TickPacer, ADisplayWithoutARefreshRateGetsTheTicksRate)
{
    struct Case
    {
        std::optional<double> named, expected;
    };
    const double tickHz = 1000.0 / tickMs;
    const Case table[]{
        {std::nullopt, tickHz},
        {0.0, tickHz},
        {0.3, tickHz}, // the framework rounds it to none
        {std::numeric_limits<double>::quiet_NaN(), tickHz},
        {-60.0, tickHz},
        {59.94, 59.94},
        {60.0, 60.0},
        {144.0, 144.0},
        {24.0, 24.0},
    };
    juce::Array<juce::Displays::Display> displays;
    for (const auto& c : table)
    {
        juce::Displays::Display d;
        d.verticalFrequencyHz = c.named;
        displays.add (d);
    }
    mz48ui::TickPacer::fillMissingRefreshRates (displays, tickHz);
    for (int i = 0; i < displays.size(); ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_TRUE (displays[i].verticalFrequencyHz.has_value());
        EXPECT_DOUBLE_EQ (*displays[i].verticalFrequencyHz, *table[i].expected);
    }
}

} // namespace
