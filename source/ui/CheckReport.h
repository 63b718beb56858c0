#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The checks report: the plain-language verdict on the mix, worded from the figures the processor
// publishes and the chosen bounce target. Pure functions, so every sentence can be checked in a table.
namespace mz48
{

/** One row of the checks report. */
struct CheckRow
{
    juce::String title; ///< mixed case; the panel draws it upper-cased
    juce::String text;  ///< the row's sentence
    int state = -1;     ///< -1 still listening, 0 needs a check, 1 OK
    int listenKey = 0;  ///< the listen mode the row's HEAR button selects; 0 = no HEAR button
};

/** The inputs of one report, each taken with one atomic load of the processor's published values. */
struct ReportFigures
{
    bool mastering = false;         ///< "bounceFor" above 0.5
    float seconds = 0.0f;           ///< audio measured, s
    float heardSeconds = 0.0f;      ///< of those, with signal (short-term loudness above -60 LUFS), s
    float truePeakDb = -120.0f;     ///< dBTP
    float lowCorrelation = 1.0f;    ///< of the left and right low band, -1..1
    float lowSideDb = -120.0f;      ///< side-to-mid power of the low band, dB
    float harshPerMinute = 0.0f;    ///< harsh events per minute
    float harshHz = 0.0f;           ///< the de-harsh band with the most events, Hz
    float plrDb = 0.0f;             ///< peak-to-loudness ratio, dB
    float inputPeakDb = -120.0f;    ///< dBFS
    float guardMaxDb = 0.0f;        ///< largest reduction of the limiter, dB
    float toneSeconds = 0.0f;       ///< seconds loud enough for the tone analysis, s
    float toneLowDb = 0.0f;         ///< 40-160 Hz against 500-2000 Hz, dB
    float toneLowMidDb = 0.0f;      ///< dB
    float tonePresDb = 0.0f;        ///< dB
    float toneAirDb = 0.0f;         ///< dB
    float tonePeakDb = 0.0f;        ///< prominence of the largest bump in 1.5-6.5 kHz, dB
    float tonePeakHz = 0.0f;        ///< its frequency, Hz
    float streamedPeakDb = -120.0f; ///< true peak after the Opus round trip, dBTP
    float streamedSeconds = 0.0f;   ///< audio measured after the round trip, s
    int listenMode = 0;             ///< what is being heard (ListenMode)
    bool reportHeld = false;        ///< the figures are those of the last offline bounce
    juce::int64 time = 0;           ///< when that bounce started, ms since 1970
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
