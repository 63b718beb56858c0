#pragma once

#include "engine/BounceReport.h"
#include "engine/ListenMode.h"

#include <juce_core/juce_core.h>

#include <vector>

// The checks report: the plain-language verdict on the mix, worded from the figures the processor
// publishes and the chosen bounce target. Pure functions, so every sentence can be checked in a table.
namespace mz48
{

/** A row's verdict. */
enum CheckState : int
{
    stillListening = -1,
    needsCheck = 0,
    checkOk = 1
};

/** One row of the checks report. */
struct CheckRow
{
    juce::String title;                  ///< mixed case; the panel draws it upper-cased
    juce::String text;                   ///< the row's sentence
    int state = stillListening;          ///< a CheckState
    ListenMode listenKey = listenNormal; ///< what the row's HEAR button selects; listenNormal = no HEAR button
};

/** The inputs of one report: the figures of the published report, each taken with one atomic
    load, with what else the wording depends on. */
struct ReportFigures : BounceReport
{
    bool mastering = false;               ///< "bounceFor" above 0.5
    ListenMode listenMode = listenNormal; ///< what is being heard
    bool reportHeld = false;              ///< the figures are those of the last offline bounce (of `time`)
};

/** The six rows, always all six, in the order Peaks, Low end, Tone, Harshness, Dynamics, After streaming. */
std::vector<CheckRow> checkRows (const ReportFigures& figures);

CheckRow peaksRow (const ReportFigures& figures);
CheckRow lowEndRow (const ReportFigures& figures);
CheckRow toneRow (const ReportFigures& figures);
CheckRow harshnessRow (const ReportFigures& figures);
CheckRow dynamicsRow (const ReportFigures& figures);
CheckRow afterStreamingRow (const ReportFigures& figures);

/** 'LIVE    m:ss HEARD', or 'LAST BOUNCE    m:ss    4:07PM' while a bounce's report is held. */
juce::String statusLine (const ReportFigures& figures);

/** The local clock time of ms since 1970 on the 12-hour clock, upper-cased: '4:07PM', '12:05AM'. */
juce::String statusTimeText (juce::int64 millisecondsSince1970);

/** Hz as kHz with one decimal: 3400 gives '3.4 kHz'. */
juce::String formatKiloHertz (float hz);

/** Rows with a verdict (state 0 or 1). */
int knownCount (const std::vector<CheckRow>& rows);

/** Rows that are OK (state 1). */
int okCount (const std::vector<CheckRow>& rows);

} // namespace mz48
