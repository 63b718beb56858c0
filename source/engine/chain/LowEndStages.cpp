/*
 * Splits off the low band, detects kicks, works out TIGHTEN's shelf gain and makes WEIGHT's
 * harmonics. For each sample, process calls detectors first, then tightenAmount, which counts down
 * a hold that detectors may just have started, and later weightHarmonics, which reads the fresh
 * tighten amount. The shelf gain is renewed only at every sixteenth count. setUpSubBlock has to
 * run after a rate change, since prepare leaves the sample windows as they were.
 */
#include "engine/chain/LowEndStages.h"

#include "engine/SoftKneeReduction.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

void LowEndStages::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto c = [newSampleRate] (double t) { return onePoleCoefficient (t, newSampleRate); };
    lowFastCoeff = c (0.005);
    lowSlowCoeff = c (0.060);
    clickFastCoeff = c (0.001);
    clickSlowCoeff = c (0.050);
    tightenAverageCoeff = c (2.0);
    lowPowerSlowCoeff = c (3.0);
    lowPowerFastCoeff = c (0.025);
    tightenHoldRiseCoeff = c (0.040);
    tightenRiseCoeff = c (0.060);
    tightenFallCoeff = c (0.300);
    weightPowerCoeff = c (0.020);
    weightReleaseCoeff = c (0.030);
    clampRiseCoeff = c (0.060);
    clampReleaseCoeff = c (0.150);
    designFilters();
    reset();
}

void LowEndStages::designFilters()
{
    const double fs = sampleRate;
    const double q = 0.70710678;

    for (auto& section : subsonicFilter)
        designHighPass (section, fs, 25.0, q);
    // Two equal sections in series per channel, each 3 dB down at 120 Hz, so the low band is 6 dB
    // down there.
    designCascade (lowBandFilter, [fs, q] (Biquad& s) { designLowPass (s, fs, 120.0, q); });
    tightenShelf.design (0.0f, [fs] (Biquad& s) { designLowShelf (s, fs, 140.0, 0.0, 1.0); });
    designHighPass (clickHighPass, fs, 1000.0, q);
    designLowPass (clickLowPass, fs, 5000.0, q);
    designCascade (weightHighPass, [fs, q] (Biquad& s) { designHighPass (s, fs, 40.0, q); });
    // The two Q values are those of a fourth-order Butterworth split into biquads, so A and B
    // belong together: in series they are 3 dB down at 190 Hz.
    designCascade (weightLowPassA, [fs] (Biquad& s) { designLowPass (s, fs, 190.0, 0.5411961); });
    designCascade (weightLowPassB, [fs] (Biquad& s) { designLowPass (s, fs, 190.0, 1.30656296); });
    designCascade (weightShelf, [fs] (Biquad& s) { designLowShelf (s, fs, 80.0, -6.0, 1.0); });
}

void LowEndStages::reset() noexcept
{
    clearStates (subsonicFilter);
    clearStates (lowBandFilter);
    tightenShelf.clearStates();
    clickHighPass.clearStates();
    clickLowPass.clearStates();
    clearStates (weightHighPass);
    clearStates (weightLowPassA);
    clearStates (weightLowPassB);
    clearStates (weightShelf);
    lowFast = lowSlow = clickFast = clickSlow = 0.0f;
    // Half the smallest int64_t, so that subtracting it from a sample counter gives a huge
    // distance without overflowing.
    lastClickSample = longAgo;
    lastHoldSample = longAgo;
    holdLeft = 0;
    holdPeak = 0.0f;
    tightenAverage = lowPowerSlow = lowPowerFast = tightenAmountDb = weightPower = 0.0f;
    weightEnvelope = bellEnvelope = 0.0f;
    weightScale = bellScale = 1.0f;
}

void LowEndStages::setUpSubBlock() noexcept
{
    clickWindow = static_cast<int64_t> (0.005 * sampleRate);
    holdSpacing = static_cast<int64_t> (0.1 * sampleRate);
    holdLength = static_cast<int> (0.08 * sampleRate);
    holdMinimum = static_cast<int> (0.03 * sampleRate);
    recentHoldWindow = static_cast<int> (8.0 * sampleRate);
}

void LowEndStages::detectors (float left, float right, int64_t sampleCounter, float& lowLeft, float& lowRight,
                              float& lowMid) noexcept
{
    lowLeft = lowBandFilter[1].process (lowBandFilter[0].process (left));
    lowRight = lowBandFilter[3].process (lowBandFilter[2].process (right));
    lowMid = (lowLeft + lowRight) / 2.0f;

    const float lowLevel = std::abs (lowMid);
    lowFast = onePoleStep (lowFast, lowLevel, lowFastCoeff);
    lowSlow = onePoleStep (lowSlow, lowLevel, lowSlowCoeff);

    const float click = std::abs (clickLowPass.process (clickHighPass.process ((left + right) / 2.0f)));
    clickFast = onePoleStep (clickFast, click, clickFastCoeff);
    clickSlow = onePoleStep (clickSlow, click, clickSlowCoeff);

    // A fast follower 1.5 x above the slow one marks a sudden rise; the 1e-4 floor (-80 dB) keeps
    // ripples in near silence from counting.
    if (clickFast > 1.5f * clickSlow && clickFast > 1e-4f)
        lastClickSample = sampleCounter;

    // A low-end onset right after a click is a kick: TIGHTEN holds off while it sounds.
    const bool lowOnset = lowFast > 1.5f * lowSlow && lowFast > 1e-4f;
    // The spacing exceeds the hold itself, 4800 against 3840 samples at 48 kHz, so a hold has run
    // out before another can start.
    if (lowOnset && sampleCounter - lastClickSample <= clickWindow && sampleCounter - lastHoldSample > holdSpacing)
    {
        holdLeft = holdLength;
        holdPeak = 0.0f;
        lastHoldSample = sampleCounter;
    }
}

void LowEndStages::tightenAmount (float lowMid, int64_t sampleCounter, float maxDb) noexcept
{
    // During a hold the amount and both power followers freeze, so the kick neither gets pulled
    // down nor raises the level that later swells are measured against.
    if (holdLeft > 0)
    {
        holdPeak = std::max (holdPeak, lowFast);
        const int elapsed = holdLength - holdLeft + 1;
        --holdLeft;
        // Once the minimum has passed, the hold ends early when the low end has dropped below half
        // its peak since the onset.
        if (elapsed > holdMinimum && 0.5f * holdPeak > lowFast)
            holdLeft = 0;
    }
    else
    {
        const float power = lowMid * lowMid;
        lowPowerFast = onePoleStep (lowPowerFast, power, lowPowerFastCoeff);
        lowPowerSlow = onePoleStep (lowPowerSlow, power, lowPowerSlowCoeff);

        if (maxDb > 0.01f)
        {
            // How far the short-term level stands above the long-term one less 1 dB, that
            // reference never being under -50 dB. With -20 dB fast and -24 dB slow, x is -20 -
            // (-25) = 5. The 1e-12 keeps the logarithm finite in silence.
            const float x = 10.0f * std::log10 (lowPowerFast + 1e-12f) -
                            std::max (10.0f * std::log10 (lowPowerSlow + 1e-12f) - 1.0f, -50.0f);
            const float target = std::min (maxDb, softKneeReduction (x, 3.0f, 6.0f));
            const bool recentHold = sampleCounter - lastHoldSample <= recentHoldWindow;
            // Rises faster, in 40 ms instead of 60, if a kick was held within the last 8 s; falls
            // slowly in either case.
            const float c =
                target > tightenAmountDb ? (recentHold ? tightenHoldRiseCoeff : tightenRiseCoeff) : tightenFallCoeff;
            tightenAmountDb = onePoleStep (tightenAmountDb, target, c);
        }
        else
        {
            // With TIGHTEN off the amount fades out instead of jumping, while the power followers
            // above stay current for its return.
            tightenAmountDb *= tightenFallCoeff;
        }
    }

    tightenAverage = onePoleStep (tightenAverage, tightenAmountDb, tightenAverageCoeff);
}

void LowEndStages::tightenShelfControl (float maxDb) noexcept
{
    // Most of the long-term amount is given back, so mainly changes are heard. With maxDb 4 and an
    // amount of 4, the gain is -4 dB while the average is still 0, but 3.6 - 4 = -0.4 dB once it
    // has caught up.
    float g = std::clamp (0.9f * tightenAverage - tightenAmountDb, -maxDb, 1.5f);
    if (std::abs (g) < 0.02f)
        g = 0.0f;

    // Small steps are skipped to save redesigns, but a target of 0 always goes through, so that no
    // residual gain stays in the shelf.
    if (std::abs (g - tightenShelf.appliedDb) > 0.02f || (g == 0.0f && tightenShelf.appliedDb != 0.0f))
        tightenShelf.design (g, [this, g] (Biquad& s) { designLowShelf (s, sampleRate, 140.0, g, 1.0); });
}

void LowEndStages::weightHarmonics (float lowLeft, float lowRight, float lowMid, float weightLevel, float& harmonicLeft,
                                    float& harmonicRight) noexcept
{
    const float power = lowMid * lowMid;
    weightPower = onePoleStep (weightPower, power, weightPowerCoeff);
    // The factor 2 turns a sine's mean power into its peak: amplitude 0.5 has power 0.125, and
    // sqrt (0.25) = 0.5. The small offset keeps the divisions below finite in silence.
    const float rms = std::sqrt (2.0f * weightPower) + 1e-6f;

    // An attack outruns the 20 ms power follower, and a side can exceed the mid; clamping keeps
    // 2x^2 - 1 within -1..1.
    const float xLeft = std::clamp (lowLeft / rms, -1.0f, 1.0f);
    const float xRight = std::clamp (lowRight / rms, -1.0f, 1.0f);
    const float level = rms * weightLevel * dbToGain (-tightenAmountDb) * 0.5f;

    // The second harmonic, 2x^2 - 1 of the low band normalised to its level, banded to 40..190 Hz.
    const auto band = [this] (int ch, float h)
    {
        // The high-pass also removes the constant part that 2x^2 - 1 has whenever x is not a
        // full-scale sine.
        h = weightHighPass[ch].process (h);
        h = weightShelf[ch].process (h);
        h = weightLowPassA[ch].process (h);
        return weightLowPassB[ch].process (h);
    };
    harmonicLeft = band (0, (2.0f * xLeft * xLeft - 1.0f) * level);
    harmonicRight = band (1, (2.0f * xRight * xRight - 1.0f) * level);
}

} // namespace mz48
