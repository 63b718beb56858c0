#pragma once

#include "engine/chain/MinimumBoxAverage.h"
#include "engine/meters/TruePeakDetector.h"

#include <vector>

namespace nolq
{

/** The last stage of the output: a short lookahead limiter that holds the true peak, as the
    output meter measures it, at the bounce target's true-peak ceiling. The guard decides what
    the chain may reach, but the soft clips after it resample and reshape every peak it lets
    through, and their filters move peaks between the samples again; so the gain that keeps
    the promise on screen is taken last, from the 4x interpolated values the meter sees. It
    acts only on what the stages before it left over the ceiling, ramping its gain down over
    0.5 ms and releasing it in 15 ms. Its output is getLatencyInSamples() late. */
class TruePeakCeiling
{
public:
    /** Filter, delay and rings for the rate; then the start state. Allocates. */
    void prepare (double sampleRate);

    /** Empty delay lines, unity gain. */
    void reset() noexcept;

    /** Samples of delay: what the detector needs after a peak plus the gain's ramp. */
    int getLatencyInSamples() const noexcept { return latency; }

    /** Processes count samples of both channels in place under ceiling (linear, true peak). */
    void process (float* left, float* right, int count, float ceiling) noexcept;

    /** Linear gain now, <= 1. */
    float getGain() const noexcept { return gain; }

private:
    mz48::TruePeakDetector detector;
    mz48::MinimumBoxAverage box; ///< the required gains over the 0.5 ms ramp
    int latency = 0;
    std::vector<float> delayLeft, delayRight; ///< latency + 1 each
    int delayWrite = 0;
    float gain = 1.0f;
    float releaseCoeff = 0.0f; ///< c(15 ms)
};

} // namespace nolq
