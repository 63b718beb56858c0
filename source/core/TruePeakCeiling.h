#pragma once

#include "engine/meters/TruePeakFilter.h"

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
    float processSample (float& left, float& right, float ceiling) noexcept;
    float detectTruePeak (float left, float right) noexcept;
    float boxAverage (float required) noexcept;

    mz48::TruePeakFilter filter;
    std::vector<float> detectorLeft, detectorRight; ///< 2 x taps each, every sample twice
    int detectorIndex = 0;

    int latency = 0;
    int boxLength = 24;
    std::vector<float> delayLeft, delayRight; ///< latency + 1 each
    int delayWrite = 0;
    std::vector<float> gainRing; ///< required gains of the last boxLength + 1 samples
    int gainWrite = 0;
    float ringMinimum = 1.0f;
    std::vector<float> boxRing; ///< the last boxLength ring minima
    int boxIndex = 0;
    double boxSum = 24.0;
    int recount = 0;
    float gain = 1.0f;
    float releaseCoeff = 0.0f; ///< c(15 ms)
};

} // namespace nolq
