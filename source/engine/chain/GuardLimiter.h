#pragma once

#include "engine/meters/TruePeakFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mz48
{

/** The guard: a lookahead limiter that keeps the output under 0.9772 x the bounce target's
    ceiling in true peak. Its threshold follows the input's held peak (times the makeup and the
    auto gain) between a floor and that ceiling, so that it only catches what the chain added;
    the samples are held to that threshold, and their true peak (the values the true-peak
    meter's 4x interpolator finds between them; the audio itself is never resampled) to the
    ceiling. Both are known half the interpolator's span late, so the gain, the box average of
    the required gains, ramps over the rest of the lookahead; it is released in 15 ms, or in
    120 ms while it keeps limiting. The output is lookahead samples late. */
class GuardLimiter
{
public:
    /** Lookahead, rings and time constants for the rate; then the start state. Allocates. */
    void prepare (double sampleRate);

    /** Start state: empty delay lines, unity gains. The largest reduction is a figure and stays. */
    void reset() noexcept;

    /** Forgets the largest reduction. */
    void resetFigures() noexcept;

    /** Ceiling and floor for the sub-block: "bounceFor" 1 Mastering, 0 Streaming. */
    void setUpSubBlock (int bounceFor) noexcept;

    /** One sample of both channels; inputPeak is the trimmed input's, makeup and autoGain the
        gains the chain applied on its way here. */
    void process (float& left, float& right, float inputPeak, float makeup, float autoGain) noexcept
    {
        followInput (inputPeak);

        const float threshold = std::min (guardCeiling, std::max (guardFloor, 1.122f * inputTrack * makeup * autoGain));
        // Against the threshold, the sample as before; against the ceiling, the true peak.
        const auto peaks = detectPeaks (left, right);
        float required = peaks.sample > threshold ? threshold / peaks.sample : 1.0f;
        if (peaks.truePeak > guardCeiling)
            required = std::min (required, guardCeiling / peaks.truePeak);

        const auto gainWrite = static_cast<size_t> (guardGainWrite);
        const float leaving = guardGainRing[gainWrite];
        guardGainRing[gainWrite] = required;
        guardGainWrite = guardGainWrite + 1 == boxLength + 1 ? 0 : guardGainWrite + 1;

        const auto write = static_cast<size_t> (guardWrite);
        guardDelayLeft[write] = left;
        guardDelayRight[write] = right;

        const float average = boxAverage (required, leaving);
        const float limiting = average < 0.98f ? 1.0f : 0.0f;
        guardReleaseFlag = limiting + (guardReleaseFlag - limiting) * guardFlagCoeff;

        if (guardGain > average)
        {
            guardGain = average;
        }
        else
        {
            const float c = guardFastRelease + (guardSlowRelease - guardFastRelease) * guardReleaseFlag;
            guardGain = guardGain + (average - guardGain) * (1.0f - c);
        }

        guardWrite = guardWrite + 1 == lookahead + 1 ? 0 : guardWrite + 1;
        left = guardGain * guardDelayLeft[static_cast<size_t> (guardWrite)];
        right = guardGain * guardDelayRight[static_cast<size_t> (guardWrite)];

        recordReduction();
    }

    /** Whether the gain and the newest delayed samples are finite: whatever turns non-finite in
        the chain reaches them within the sample. */
    bool isFinite() const noexcept;

    int getLookahead() const noexcept { return lookahead; }
    /** Samples over which the gain ramps down to a peak: the lookahead less the samples the
        true-peak detector needs after a peak, plus one. */
    int getBoxLength() const noexcept { return boxLength; }
    float getGain() const noexcept { return guardGain; }
    /** Linear, 0.9772 x the bounce target's ceiling. */
    float getCeiling() const noexcept { return guardCeiling; }
    /** dB >= 0, the largest reduction since the last resetFigures(). */
    float getMaxReductionDb() const noexcept { return guardMaxDb; }
    int getWritePosition() const noexcept { return guardWrite; }
    double getBoxSum() const noexcept { return guardBoxSum; }
    const std::vector<float>& getBoxRing() const noexcept { return guardBoxRing; }
    const std::vector<float>& getDelayLeft() const noexcept { return guardDelayLeft; }

private:
    struct Peaks
    {
        float sample;   ///< both channels' magnitude at the sample taps / 2 before the newest
        float truePeak; ///< the true peak from there to the next sample
    };

    /** Takes in the newest sample of both channels; returns the peaks taps / 2 samples back. */
    Peaks detectPeaks (float left, float right) noexcept
    {
        const auto taps = static_cast<size_t> (truePeakFilter.getTapsPerPhase());
        const auto at = static_cast<size_t> (detectorIndex);
        // Each sample is written twice, so that the last taps of them always lie in a row.
        detectorLeft[at] = detectorLeft[at + taps] = left;
        detectorRight[at] = detectorRight[at + taps] = right;
        detectorIndex = detectorIndex + 1 == static_cast<int> (taps) ? 0 : detectorIndex + 1;

        const float* const windowLeft = detectorLeft.data() + detectorIndex;
        const float* const windowRight = detectorRight.data() + detectorIndex;
        const auto centre = taps / 2 - 1;
        return {std::max (std::abs (windowLeft[centre]), std::abs (windowRight[centre])),
                truePeakFilter.interpolatedPeak (windowLeft, windowRight)};
    }

    void followInput (float inputPeak) noexcept
    {
        if (inputPeak >= inputTrack)
        {
            inputTrack = inputPeak;
            inputHoldLeft = inputHoldLength;
        }
        else if (inputHoldLeft > 0)
        {
            --inputHoldLeft;
        }
        else
        {
            inputTrack *= inputTrackCoeff;
        }
    }

    /** The box average over the lookahead of the minima of the ring of required gains. */
    float boxAverage (float required, float leaving) noexcept
    {
        // The ring's minimum, kept as it moves: a full scan only when the minimum itself leaves.
        if (required <= guardRingMinimum)
        {
            guardRingMinimum = required;
        }
        else if (leaving == guardRingMinimum)
        {
            guardRingMinimum = 1.0f;
            for (const float g : guardGainRing)
                guardRingMinimum = std::min (guardRingMinimum, g);
        }
        const float ringMinimum = guardRingMinimum;

        const auto box = static_cast<size_t> (guardBoxIndex);
        guardBoxSum += static_cast<double> (ringMinimum) - static_cast<double> (guardBoxRing[box]);
        guardBoxRing[box] = ringMinimum;
        guardBoxIndex = guardBoxIndex + 1 == boxLength ? 0 : guardBoxIndex + 1;

        // Re-sum exactly now and then so that the running sum cannot drift.
        if (++guardRecount == 4096)
        {
            guardRecount = 0;
            guardBoxSum = 0.0;
            for (const float m : guardBoxRing)
                guardBoxSum += static_cast<double> (m);
        }

        return static_cast<float> (guardBoxSum / boxLength);
    }

    void recordReduction() noexcept
    {
        // The reduction only grows as the gain falls, so its logarithm is needed only at a new low.
        if (guardGain <= 1e-6f)
        {
            guardMaxDb = std::max (guardMaxDb, 60.0f);
        }
        else if (guardGain < guardLowestGain)
        {
            guardLowestGain = guardGain;
            guardMaxDb = std::max (guardMaxDb, -20.0f * std::log10 (guardGain));
        }
    }

    int lookahead = 48;                                 ///< K in samples
    int boxLength = 43;                                 ///< B = K - taps / 2 + 1
    int guardWrite = 0;                                 ///< delay position written by the current sample, 0..K
    int guardGainWrite = 0;                             ///< gain ring position written by the current sample, 0..B
    int guardBoxIndex = 0;                              ///< 0..B-1
    std::vector<float> guardDelayLeft, guardDelayRight; ///< K + 1 each
    std::vector<float> guardGainRing;                   ///< required gains of the last B + 1 samples
    std::vector<float> guardBoxRing;                    ///< the last B ring minima
    double guardBoxSum = 43.0;
    float guardRingMinimum = 1.0f; ///< minimum of guardGainRing
    float guardGain = 1.0f;
    float guardFastRelease = 0.0f; ///< c(15 ms)
    float guardSlowRelease = 0.0f; ///< c(120 ms)
    float guardReleaseFlag = 0.0f;
    float guardFlagCoeff = 0.0f; ///< c(200 ms)
    float inputTrack = 0.0f;
    float inputTrackCoeff = 0.0f; ///< c(150 ms)
    int guardRecount = 0;
    int inputHoldLeft = 0;
    int inputHoldLength = 1440; ///< samples, trunc(0.03 x rate)

    // The true-peak detector: the true-peak meter's interpolator over the last taps samples.
    TruePeakFilter truePeakFilter;
    std::vector<float> detectorLeft, detectorRight; ///< 2 x taps each, every sample twice
    int detectorIndex = 0;                          ///< where the next sample goes, 0..taps-1

    // Set up at the start of every sub-block.
    float guardCeiling = 0.861f; ///< linear, 0.9772 x the bounce target's ceiling
    float guardFloor = 0.4316f;  ///< linear, 0.5012 x guardCeiling

    float guardMaxDb = 0.0f;      ///< largest reduction, dB >= 0
    float guardLowestGain = 1.0f; ///< lowest gain above 1e-6 since the figures' reset, behind guardMaxDb
};

} // namespace mz48
