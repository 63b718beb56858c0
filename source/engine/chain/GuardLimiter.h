#pragma once

#include "engine/Biquad.h"
#include "engine/chain/MinimumBoxAverage.h"
#include "engine/meters/TruePeakDetector.h"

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

    /** The threshold follows the input this far above it: +1 dB. */
    static constexpr float inputMargin = 1.122f;
    /** The ceiling under the bounce target's clip ceiling: -0.2 dB. */
    static constexpr float ceilingUnderClip = 0.9772f;
    /** The threshold never goes under the ceiling by more than -6 dB. */
    static constexpr float floorUnderCeiling = 0.5012f;
    /** A box average under this (-0.18 dB) counts as limiting, for the slow release. */
    static constexpr float limitingBelow = 0.98f;

    /** One sample of both channels; inputPeak is the trimmed input's, makeup and autoGain the
        gains the chain applied on its way here. */
    void process (float& left, float& right, float inputPeak, float makeup, float autoGain) noexcept
    {
        followInput (inputPeak);

        const float threshold =
            std::min (guardCeiling, std::max (guardFloor, inputMargin * inputTrack * makeup * autoGain));
        // Against the threshold, the sample as before; against the ceiling, the true peak.
        const auto peaks = truePeakDetector.push (left, right);
        float required = peaks.sample > threshold ? threshold / peaks.sample : 1.0f;
        if (peaks.truePeak > guardCeiling)
            required = std::min (required, guardCeiling / peaks.truePeak);

        const auto write = static_cast<size_t> (guardWrite);
        guardDelayLeft[write] = left;
        guardDelayRight[write] = right;

        const float average = guardBox.push (required);
        const float limiting = average < limitingBelow ? 1.0f : 0.0f;
        guardReleaseFlag = onePoleStep (guardReleaseFlag, limiting, guardFlagCoeff);

        if (guardGain > average)
        {
            guardGain = average;
        }
        else
        {
            const float c = guardFastRelease + (guardSlowRelease - guardFastRelease) * guardReleaseFlag;
            guardGain = onePoleRise (guardGain, average, c);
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
    int getBoxLength() const noexcept { return guardBox.getLength(); }
    float getGain() const noexcept { return guardGain; }
    /** Linear, 0.9772 x the bounce target's ceiling. */
    float getCeiling() const noexcept { return guardCeiling; }
    /** dB >= 0, the largest reduction since the last resetFigures(). */
    float getMaxReductionDb() const noexcept { return guardMaxDb; }
    int getWritePosition() const noexcept { return guardWrite; }
    double getBoxSum() const noexcept { return guardBox.getSum(); }
    const std::vector<float>& getBoxRing() const noexcept { return guardBox.getMinima(); }
    const std::vector<float>& getDelayLeft() const noexcept { return guardDelayLeft; }

private:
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
    int guardWrite = 0;                                 ///< delay position written by the current sample, 0..K
    std::vector<float> guardDelayLeft, guardDelayRight; ///< K + 1 each
    /** The required gains and their box average, over B = K - lag + 1 samples. */
    MinimumBoxAverage guardBox;
    float guardGain = 1.0f;
    float guardFastRelease = 0.0f; ///< c(15 ms)
    float guardSlowRelease = 0.0f; ///< c(120 ms)
    float guardReleaseFlag = 0.0f;
    float guardFlagCoeff = 0.0f; ///< c(200 ms)
    float inputTrack = 0.0f;
    float inputTrackCoeff = 0.0f; ///< c(150 ms)
    int inputHoldLeft = 0;
    int inputHoldLength = 1440; ///< samples, trunc(0.03 x rate)

    /** What the required gains are taken from, lag samples late. */
    TruePeakDetector truePeakDetector;

    // Set up at the start of every sub-block.
    float guardCeiling = 0.861f; ///< linear, 0.9772 x the bounce target's ceiling
    float guardFloor = 0.4316f;  ///< linear, 0.5012 x guardCeiling

    float guardMaxDb = 0.0f;      ///< largest reduction, dB >= 0
    float guardLowestGain = 1.0f; ///< lowest gain above 1e-6 since the figures' reset, behind guardMaxDb
};

} // namespace mz48
