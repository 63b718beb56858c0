#pragma once

namespace mz48
{

/** What the user hears, as the checks panel selects it and every block reads it. */
enum ListenMode : int
{
    listenNormal = 0,         ///< the finished output
    listenLowEnd = 1,         ///< the low end alone
    listenDeHarshRemoval = 2, ///< what the de-harsh stage removes, raised 12 dB
    listenAfterStreaming = 3  ///< the output after the Opus round trip
};

/** Which of its taps the engine puts out; the low end and the de-harsh removal are swapped
    against ListenMode. */
enum ListenSelect : int
{
    selectOutput = 0,
    selectDeHarshRemoval = 1,
    selectLowEnd = 2
};

} // namespace mz48
