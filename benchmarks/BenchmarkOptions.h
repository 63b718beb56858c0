#pragma once

/** Options the benchmark program takes besides Google Benchmark's own, set by its main. */
namespace benchoptions
{
/** Seconds of noise each iteration of the real-time factor processes (--seconds=). */
inline double audioSeconds = 60.0;

/** Wall-clock seconds each run fed at real-time pace lasts (--pace-seconds=). */
inline double paceSeconds = 10.0;
} // namespace benchoptions
