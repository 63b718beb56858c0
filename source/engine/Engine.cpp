#include "engine/Engine.h"

#include "core/CeilingPair.h"
#include "engine/HeadroomClamp.h"
#include "engine/SoftKneeReduction.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace mz48
{
namespace
{
/** BS.1770 loudness of a K-weighted mean square. */
double loudnessOf (double meanSquare)
{
    return 10.0 * std::log10 (meanSquare + 1e-12) - 0.691;
}

constexpr int subBlockLength = 32;
constexpr double twoPi = 6.283185307179586;

/** max(8, round(0.001 x rate)), halves away from zero. */
int lookaheadFor (double rate)
{
    return std::max (8, static_cast<int> (std::round (0.001 * rate)));
}

/** Designs the first section and copies its coefficients to the rest of the cascade. */
template <typename Design> void designCascade (Biquad* sections, int count, Design&& design)
{
    design (sections[0]);
    for (int i = 1; i < count; ++i)
        sections[i].copyCoefficientsFrom (sections[0]);
}

void clearStates (Biquad* sections, int count)
{
    for (int i = 0; i < count; ++i)
        sections[i].clearStates();
}

template <size_t N> void clearStates (Biquad (&sections)[N])
{
    clearStates (sections, static_cast<int> (N));
}
} // namespace

Engine::Engine() = default;
Engine::~Engine() = default;

//==============================================================================
void Engine::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    gainScratch.assign (static_cast<size_t> (std::max (subBlockLength, blockSize)), 1.0f);
    inGainCoeff = onePoleCoefficient (0.020, sampleRate);

    prepareLearner (sampleRate);
    designChainFilters();

    const int loudnessBlock = std::max (1, static_cast<int> (std::round (0.4 * sampleRate)));
    blockLength = loudnessBlock;
    toneBlockLength = loudnessBlock;
    toneDecay = std::exp (-(loudnessBlock / sampleRate) / toneSmoothingSeconds);
    prepareToneBands();

    lookahead = lookaheadFor (sampleRate);
    const auto ringLength = static_cast<size_t> (lookahead + 1);
    guardDelayLeft.assign (ringLength, 0.0f);
    guardDelayRight.assign (ringLength, 0.0f);
    guardGainRing.assign (ringLength, 1.0f);
    guardBoxRing.assign (static_cast<size_t> (lookahead), 1.0f);

    computeTimeConstants();
    for (auto& meter : truePeakMeters)
        meter = TruePeakMeter (sampleRate);
    reset();
}

void Engine::designChainFilters()
{
    const double fs = sampleRate;
    const double q = 0.70710678;

    for (auto& section : subsonicFilter)
        designHighPass (section, fs, 25.0, q);
    designCascade (lowBandFilter, 4, [fs, q] (Biquad& s) { designLowPass (s, fs, 120.0, q); });
    designCascade (tightenShelf, 2, [fs] (Biquad& s) { designLowShelf (s, fs, 140.0, 0.0, 1.0); });
    tightenAppliedDb = 0.0f;
    designCascade (sideLowCut, 2, [fs, q] (Biquad& s) { designHighPass (s, fs, 130.0, q); });
    designHighPass (clickHighPass, fs, 1000.0, q);
    designLowPass (clickLowPass, fs, 5000.0, q);
    designCascade (weightHighPass, 2, [fs, q] (Biquad& s) { designHighPass (s, fs, 40.0, q); });
    designCascade (weightLowPassA, 2, [fs] (Biquad& s) { designLowPass (s, fs, 190.0, 0.5411961); });
    designCascade (weightLowPassB, 2, [fs] (Biquad& s) { designLowPass (s, fs, 190.0, 1.30656296); });
    designCascade (weightShelf, 2, [fs] (Biquad& s) { designLowShelf (s, fs, 80.0, -6.0, 1.0); });
    designCascade (saturationSplit, 2, [fs, q] (Biquad& s) { designHighPass (s, fs, 150.0, q); });
    designHighPass (glueHighPass, fs, 90.0, q);

    for (int band = 0; band < 3; ++band)
    {
        const double centre = deHarshFrequencies[static_cast<size_t> (band)];
        designBandPass (deHarshBandPass[band], fs, centre, 2.0);
        designCascade (deHarshCut + 2 * band, 2,
                       [fs, centre] (Biquad& s) { designPeakingBell (s, fs, centre, 1.2, 0.0); });
        deHarshAppliedDb[band] = 0.0f;
    }
    designHighPass (deHarshReference, fs, 150.0, q);

    designHighShelf (shineMidShelf, fs, 7000.0, 0.0, 0.6);
    designHighShelf (shineSideShelf, fs, 7000.0, 0.0, 0.6);
    shineMidAppliedDb = 0.0f;
    shineSideAppliedDb = 0.0f;

    designCascade (lowMeterFilter, 4, [fs, q] (Biquad& s) { designLowPass (s, fs, 90.0, q); });
    designCascade (lowListenTap, 8, [fs, q] (Biquad& s) { designLowPass (s, fs, 100.0, q); });
    designCascade (kWeighting, 2, [fs] (Biquad& s) { designHighShelf (s, fs, 1681.0, 4.0, 1.0); });
    designCascade (kWeighting + 2, 2, [fs] (Biquad& s) { designHighPass (s, fs, 38.0, 0.5); });

    // Everything designed here starts from rest; the tone bells keep theirs (see reset()).
    clearChainStates();
    clearStates (lowMeterFilter);
    clearStates (lowListenTap);
    clearStates (kWeighting);
}

void Engine::prepareToneBands()
{
    for (int i = 0; i < 28; ++i)
    {
        auto& band = toneBands[i];
        band.centreHz = static_cast<float> (1000.0 * std::pow (2.0, (i - 15) / 3.0));
        band.enabled = 0.45 * sampleRate > band.centreHz;
        const double w = twoPi * std::min (0.45 * sampleRate, static_cast<double> (band.centreHz)) / sampleRate;
        const double alpha = std::sin (w) / 5.56;
        const double a0 = 1.0 + alpha;
        band.b0 = alpha / a0;
        band.a1 = -2.0 * std::cos (w) / a0;
        band.a2 = (1.0 - alpha) / a0;
    }
}

void Engine::computeTimeConstants()
{
    const double fs = sampleRate;
    const auto c = [fs] (double t) { return onePoleCoefficient (t, fs); };
    const auto every16 = [fs] (double t) { return static_cast<float> (std::exp (-16.0 / (t * fs))); };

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

    glueDetectorCoeff = c (0.020);
    glueFastAttack = c (0.030);
    glueFastRelease = c (0.400);
    glueSlowAttack = c (0.090);
    glueSlowRelease = c (1.5);
    deHarshRiseCoeff = c (0.025);
    deHarshFallCoeff = c (0.120);
    dcPole = static_cast<float> (std::exp (-twoPi * 5.0 / fs));
    deHarshBaselineCoeff = every16 (3.0);
    deHarshAttackCoeff = every16 (0.01);
    deHarshReleaseCoeff = every16 (0.15);

    holdDecayCoeff = c (30.0);
    densityWeightCoeff = c (1.0);
    densityPowerCoeff = c (3.0);
    guardFastRelease = c (0.015);
    guardSlowRelease = c (0.120);
    guardFlagCoeff = c (0.200);
    inputTrackCoeff = c (0.150);
    autoGainFallCoeff = c (1.0);
    autoGainRiseCoeff = c (3.0);
    inputHoldLength = static_cast<int> (0.03 * fs);
}

//==============================================================================
void Engine::reset()
{
    clearChainStates();

    lowFast = lowSlow = clickFast = clickSlow = 0.0f;
    sampleCounter = 0;
    lastClickSample = longAgo;
    lastHoldSample = longAgo;
    holdLeft = 0;
    holdPeak = 0.0f;
    tightenAverage = lowPowerSlow = lowPowerFast = tightenAmountDb = weightPower = 0.0f;
    weightEnvelope = bellEnvelope = shineEnvelope = 0.0f;
    weightScale = bellScale = shineScale = 1.0f;

    glueDetector = glueFastDb = glueSlowDb = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        dcInput[ch] = dcOutput[ch] = 0.0f;
    for (int band = 0; band < 3; ++band)
    {
        deHarshPower[band] = deHarshBaseline[band] = deHarshCutDb[band] = 0.0f;
        harshRun[band] = 0;
    }
    deHarshRefPower = 0.0f;
    deHarshStarted = false;

    densityHold = densityWeight = densityPrePower = densityPostPower = 0.0f;
    autoGainHold = 0.0f;
    autoGain = 1.0f;

    stageActivity.fill (0.0f);
    firstRun = true;

    resetGuard();
    resetMeasurements();
}

void Engine::clearChainStates()
{
    clearStates (subsonicFilter);
    clearStates (lowBandFilter);
    clearStates (tightenShelf);
    clickHighPass.clearStates();
    clickLowPass.clearStates();
    clearStates (weightHighPass);
    clearStates (weightLowPassA);
    clearStates (weightLowPassB);
    clearStates (weightShelf);
    clearStates (sideLowCut);
    clearStates (saturationSplit);
    glueHighPass.clearStates();
    clearStates (deHarshBandPass);
    clearStates (deHarshCut);
    deHarshReference.clearStates();
    shineMidShelf.clearStates();
    shineSideShelf.clearStates();
}

void Engine::resetGuard()
{
    std::fill (guardDelayLeft.begin(), guardDelayLeft.end(), 0.0f);
    std::fill (guardDelayRight.begin(), guardDelayRight.end(), 0.0f);
    std::fill (guardGainRing.begin(), guardGainRing.end(), 1.0f);
    std::fill (guardBoxRing.begin(), guardBoxRing.end(), 1.0f);
    guardBoxSum = static_cast<double> (guardBoxRing.size());
    guardRingMinimum = 1.0f;
    guardGain = 1.0f;
    guardWrite = 0;
    guardBoxIndex = 0;
    guardRecount = 0;
    inputHoldLeft = 0;
    guardReleaseFlag = 0.0f;
    inputTrack = 0.0f;
}

void Engine::resetMeasurements()
{
    seconds = 0.0;
    truePeakDb = -120.0f;
    lowCorrelation = 1.0f;
    lowSideDb = -120.0f;
    harshPerMinute = 0.0f;
    harshHz = 0.0f;
    plrDb = 0.0f;
    inputPeakDb = -120.0f;
    integratedLufs = -120.0f;
    guardMaxDb = 0.0f;
    guardLowestGain = 1.0f;
    toneSeconds = 0.0;
    toneLowDb = toneLowMidDb = tonePresDb = toneAirDb = tonePeakDb = tonePeakHz = 0.0f;

    clearStates (lowMeterFilter);
    clearStates (lowListenTap);
    clearStates (kWeighting);
    for (auto& meter : truePeakMeters)
        meter.reset();
    blockSum = 0.0;
    blockCount = 0;
    std::fill (std::begin (histogramSum), std::end (histogramSum), 0.0);
    std::fill (std::begin (histogramCount), std::end (histogramCount), 0);
    gatedSum = 0.0;
    gatedCount = 0;
    lowLL = lowRR = lowLR = 0.0;
    for (int band = 0; band < 3; ++band)
        harshEvents[band] = 0.0;
    heardSeconds = 0.0;
    for (auto& band : toneBands)
    {
        for (auto& section : band.state)
            section[0] = section[1] = 0.0;
        band.blockEnergy = 0.0;
        band.smoothedEnergy = 0.0;
    }
    toneSum = 0.0;
    toneCount = 0;
}

//==============================================================================
void Engine::process (float* left, float* right, int n)
{
    // Unprepared, there is no scratch to cut the call into: leave the audio as it is.
    if (n < 1 || gainScratch.empty())
        return;

    const int capacity = static_cast<int> (gainScratch.size());
    if (n > capacity)
    {
        for (int offset = 0; offset < n; offset += capacity)
            process (left + offset, right + offset, std::min (capacity, n - offset));
        return;
    }

    measureLearnInput (left, right, n);

    float* gains = gainScratch.data();
    for (int i = 0; i < n; ++i)
    {
        inGain = inGainTarget + (inGain - inGainTarget) * inGainCoeff;
        gains[i] = inGain;
        left[i] *= inGain;
        right[i] *= inGain;
    }

    measureInput (left, right, n);

    float tightenMax = 0.0f, glueMax = 0.0f, deHarshMax = 0.0f;
    for (int offset = 0; offset < n; offset += subBlockLength)
    {
        subBlockGains = gains + offset;
        const int length = std::min (subBlockLength, n - offset);
        processSubBlock (left + offset, right + offset, length);
        if (!chainIsFinite (left + offset, right + offset, length))
            recoverFromNonFinite (left + offset, right + offset, length);
        tightenMax = std::max (tightenMax, tightenAmountDb);
        glueMax = std::max ({glueMax, glueFastDb, glueSlowDb});
        deHarshMax = std::max ({deHarshMax, deHarshCutDb[0], deHarshCutDb[1], deHarshCutDb[2]});
    }
    subBlockGains = nullptr;

    const bool heard = learner.shortTermLufs > -60.0f;
    stageActivity[0] = std::clamp (tightenMax * 0.25f, 0.0f, 1.0f);
    stageActivity[1] = heard ? std::clamp (stageCurrent.weightLevel / 0.1778f, 0.0f, 1.0f) : 0.0f;
    stageActivity[2] = std::clamp (glueMax / 2.5f, 0.0f, 1.0f);
    stageActivity[3] = std::clamp (deHarshMax * 0.25f, 0.0f, 1.0f);
    stageActivity[4] = heard ? std::clamp (stageCurrent.shineSideDb / 6.0f, 0.0f, 1.0f) : 0.0f;

    seconds += n / sampleRate;
    if (heard)
        heardSeconds += n / sampleRate;

    updateCallFigures();
}

void Engine::processSubBlock (float* left, float* right, int n)
{
    setUpSubBlock (n);

    for (int i = 0; i < n; ++i)
    {
        const float inputGain = subBlockGains != nullptr ? subBlockGains[i] : 1.0f;
        const float learnedGain = nextLearnedGain();
        // The chain works on the raw input times the learned gain. A zero input gain only
        // ever multiplies silence; dividing by it would turn that silence into NaN.
        const float learnedLevel = inputGain > 0.0f ? learnedGain / inputGain : learnedGain;
        const float inputPeak = std::max (std::abs (left[i]), std::abs (right[i]));

        analyseToneInput ((static_cast<double> (left[i]) + static_cast<double> (right[i])) * 0.5);

        // Low-end listen tap on the trimmed input, whatever is being listened to.
        float tapLeft = left[i], tapRight = right[i];
        for (const int s : {0, 1, 4, 5})
            tapLeft = lowListenTap[s].process (tapLeft);
        for (const int s : {2, 3, 6, 7})
            tapRight = lowListenTap[s].process (tapRight);

        float l = learnedLevel * left[i];
        float r = learnedLevel * right[i];
        frontStages (l, r);

        float removedLeft = 0.0f, removedRight = 0.0f;
        middleStages (l, r, removedLeft, removedRight, (sampleCounter & 15) == 0);

        // The learned level comes out again with the makeup, so the output stays at the
        // level of the trimmed input.
        const float makeup = makeupGain / learnedLevel;
        endStages (l, r, makeup, inputPeak);
        measureLowEnd (l, r);

        if (listenSelect == 1)
        {
            left[i] = makeup * removedLeft * 3.981f;
            right[i] = makeup * removedRight * 3.981f;
        }
        else if (listenSelect == 2)
        {
            left[i] = tapLeft;
            right[i] = tapRight;
        }
        else
        {
            left[i] = l;
            right[i] = r;
        }

        ++sampleCounter;
    }
}

bool Engine::chainIsFinite (const float* left, const float* right, int n) const
{
    // Whatever turns non-finite in the chain reaches the guard's delay line and gain, or the
    // output of a listen tap, within the sample.
    const auto written = static_cast<size_t> (guardWrite == 0 ? lookahead : guardWrite - 1);
    bool finite = std::isfinite (guardGain) && std::isfinite (guardDelayLeft[written]) &&
                  std::isfinite (guardDelayRight[written]);
    for (int i = 0; i < n; ++i)
        finite = finite && std::isfinite (left[i]) && std::isfinite (right[i]);
    return finite;
}

void Engine::recoverFromNonFinite (float* left, float* right, int n)
{
    // A non-finite state would stay in every recursive filter for good, and a dynamic filter
    // designed from a non-finite gain would keep its coefficients: start the chain and the
    // meters afresh, as a prepare does, and let this sub-block be silence.
    designChainFilters();
    clearStates (lowBell);
    clearStates (mudBell);
    reset();
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);
}

void Engine::setUpSubBlock (int n)
{
    updateStageSettings (n);

    guardCeiling = 0.9772f * nolq::ceilingPairFor (bounceFor != 0).ceiling;
    guardFloor = 0.5012f * guardCeiling;

    glueThreshold = -20.0f - 3.0f * stageCurrent.glueAmount;
    glueLimit = 1.6f * stageCurrent.glueAmount;
    saturationA2 = 4.0f * stageCurrent.saturationDrive;
    saturationA3 = 2.0f * stageCurrent.saturationDrive;
    saturationDcMix = std::clamp (stageCurrent.saturationDrive / 0.0005f, 0.0f, 1.0f);
    autoGainLimit = std::pow (10.0f, stageCurrent.autoGainMaxDb * 0.05f);

    clickWindow = static_cast<int64_t> (0.005 * sampleRate);
    holdSpacing = static_cast<int64_t> (0.1 * sampleRate);
    holdLength = static_cast<int> (0.08 * sampleRate);
    holdMinimum = static_cast<int> (0.03 * sampleRate);
    recentHoldWindow = static_cast<int> (8.0 * sampleRate);
}

//==============================================================================
// Chain front: subsonic, detectors, TIGHTEN, WEIGHT, the 100 Hz bell.
void Engine::frontStages (float& left, float& right)
{
    const float subsonicMix = stageCurrent.subsonicMix;
    left = left + (subsonicFilter[0].process (left) - left) * subsonicMix;
    right = right + (subsonicFilter[1].process (right) - right) * subsonicMix;

    float lowLeft = 0.0f, lowRight = 0.0f, lowMid = 0.0f;
    detectors (left, right, lowLeft, lowRight, lowMid);
    tightenAmount (lowMid);
    if ((sampleCounter & 15) == 0)
        tightenShelfControl();

    float harmonicLeft = 0.0f, harmonicRight = 0.0f;
    weightHarmonics (lowLeft, lowRight, lowMid, harmonicLeft, harmonicRight);

    if (tightenAppliedDb == 0.0f)
    {
        tightenShelf[0].clearStates();
        tightenShelf[1].clearStates();
    }
    else
    {
        left = tightenShelf[0].process (left);
        right = tightenShelf[1].process (right);
    }

    headroomClamp (weightEnvelope, weightScale, 1.035f, weightReleaseCoeff, clampRiseCoeff, left, right, harmonicLeft,
                   harmonicRight);

    if (lowBellAppliedDb == 0.0f)
    {
        lowBell[0].clearStates();
        lowBell[1].clearStates();
        bellScale = 1.0f;
    }
    else
    {
        const float bellLeft = lowBell[0].process (left) - left;
        const float bellRight = lowBell[1].process (right) - right;
        headroomClamp (bellEnvelope, bellScale, 1.1f, clampReleaseCoeff, clampRiseCoeff, left, right, bellLeft,
                       bellRight);
    }
}

void Engine::detectors (float left, float right, float& lowLeft, float& lowRight, float& lowMid)
{
    lowLeft = lowBandFilter[1].process (lowBandFilter[0].process (left));
    lowRight = lowBandFilter[3].process (lowBandFilter[2].process (right));
    lowMid = (lowLeft + lowRight) / 2.0f;

    const float lowLevel = std::abs (lowMid);
    lowFast = lowLevel + (lowFast - lowLevel) * lowFastCoeff;
    lowSlow = lowLevel + (lowSlow - lowLevel) * lowSlowCoeff;

    const float click = std::abs (clickLowPass.process (clickHighPass.process ((left + right) / 2.0f)));
    clickFast = click + (clickFast - click) * clickFastCoeff;
    clickSlow = click + (clickSlow - click) * clickSlowCoeff;

    if (clickFast > 1.5f * clickSlow && clickFast > 1e-4f)
        lastClickSample = sampleCounter;

    const bool lowOnset = lowFast > 1.5f * lowSlow && lowFast > 1e-4f;
    if (lowOnset && sampleCounter - lastClickSample <= clickWindow && sampleCounter - lastHoldSample > holdSpacing)
    {
        holdLeft = holdLength;
        holdPeak = 0.0f;
        lastHoldSample = sampleCounter;
    }
}

void Engine::tightenAmount (float lowMid)
{
    if (holdLeft > 0)
    {
        holdPeak = std::max (holdPeak, lowFast);
        const int elapsed = holdLength - holdLeft + 1;
        --holdLeft;
        if (elapsed > holdMinimum && 0.5f * holdPeak > lowFast)
            holdLeft = 0;
    }
    else
    {
        const float power = lowMid * lowMid;
        lowPowerFast = power + (lowPowerFast - power) * lowPowerFastCoeff;
        lowPowerSlow = power + (lowPowerSlow - power) * lowPowerSlowCoeff;

        const float maxDb = stageCurrent.tightenMaxDb;
        if (maxDb > 0.01f)
        {
            const float x = 10.0f * std::log10 (lowPowerFast + 1e-12f) -
                            std::max (10.0f * std::log10 (lowPowerSlow + 1e-12f) - 1.0f, -50.0f);
            const float target = std::min (maxDb, softKneeReduction (x, 3.0f, 6.0f));
            const bool recentHold = sampleCounter - lastHoldSample <= recentHoldWindow;
            const float c =
                target > tightenAmountDb ? (recentHold ? tightenHoldRiseCoeff : tightenRiseCoeff) : tightenFallCoeff;
            tightenAmountDb = target + (tightenAmountDb - target) * c;
        }
        else
        {
            tightenAmountDb *= tightenFallCoeff;
        }
    }

    tightenAverage = tightenAmountDb + (tightenAverage - tightenAmountDb) * tightenAverageCoeff;
}

void Engine::tightenShelfControl()
{
    float g = std::clamp (0.9f * tightenAverage - tightenAmountDb, -stageCurrent.tightenMaxDb, 1.5f);
    if (std::abs (g) < 0.02f)
        g = 0.0f;

    if (std::abs (g - tightenAppliedDb) > 0.02f || (g == 0.0f && tightenAppliedDb != 0.0f))
    {
        tightenAppliedDb = g;
        designCascade (tightenShelf, 2, [this, g] (Biquad& s) { designLowShelf (s, sampleRate, 140.0, g, 1.0); });
    }
}

void Engine::weightHarmonics (float lowLeft, float lowRight, float lowMid, float& harmonicLeft, float& harmonicRight)
{
    const float power = lowMid * lowMid;
    weightPower = power + (weightPower - power) * weightPowerCoeff;
    const float rms = std::sqrt (2.0f * weightPower) + 1e-6f;

    const float xLeft = std::clamp (lowLeft / rms, -1.0f, 1.0f);
    const float xRight = std::clamp (lowRight / rms, -1.0f, 1.0f);
    const float level = rms * stageCurrent.weightLevel * dbToGain (-tightenAmountDb) * 0.5f;

    const auto band = [this] (int ch, float h)
    {
        h = weightHighPass[ch].process (h);
        h = weightShelf[ch].process (h);
        h = weightLowPassA[ch].process (h);
        return weightLowPassB[ch].process (h);
    };
    harmonicLeft = band (0, (2.0f * xLeft * xLeft - 1.0f) * level);
    harmonicRight = band (1, (2.0f * xRight * xRight - 1.0f) * level);
}

//==============================================================================
// Chain middle: mid/side with the side low cut, GLUE, SATURATE, DE-HARSH, 320 Hz bell, SHINE.
void Engine::middleStages (float& left, float& right, float& removedLeft, float& removedRight, bool every16)
{
    glue (left, right);

    if (stageCurrent.saturationDrive > 0.0f)
    {
        left = saturateChannel (0, left);
        right = saturateChannel (1, right);
    }
    else
    {
        // The blocker and the split freeze and pick up from here when the drive returns.
        dcInput[0] = left;
        dcInput[1] = right;
        dcOutput[0] = dcOutput[1] = 0.0f;
    }

    deHarshDetect (left, right);
    if (every16)
        deHarshControl();

    const float beforeLeft = left, beforeRight = right;
    for (int band = 0; band < 3; ++band)
    {
        Biquad* cut = deHarshCut + 2 * band;
        if (deHarshAppliedDb[band] > 0.0f)
        {
            left = cut[0].process (left);
            right = cut[1].process (right);
        }
        else
        {
            cut[0].clearStates();
            cut[1].clearStates();
        }
    }
    removedLeft = beforeLeft - left;
    removedRight = beforeRight - right;

    if (mudAppliedDb == 0.0f)
    {
        mudBell[0].clearStates();
        mudBell[1].clearStates();
    }
    else
    {
        left = mudBell[0].process (left);
        right = mudBell[1].process (right);
    }

    shine (left, right);
}

void Engine::glue (float& left, float& right)
{
    const float mid = (left + right) * 0.5f;
    const float side = (left - right) * 0.5f;
    const float sideCut = sideLowCut[1].process (sideLowCut[0].process (side));
    const float sideOut = side + (sideCut - side) * stageCurrent.sideLowCutMix;

    const float detector = glueHighPass.process (mid);
    const float power = detector * detector + sideOut * sideOut;
    glueDetector = power + (glueDetector - power) * glueDetectorCoeff;

    if (stageCurrent.glueAmount > 0.01f)
    {
        const float over = 10.0f * std::log10 (glueDetector + 1e-12f) - glueThreshold - 1.5f;
        const float target = std::min (softKneeReduction (over, 2.0f, 6.0f), glueLimit);
        const float fast = target > glueFastDb ? glueFastAttack : glueFastRelease;
        const float slow = target > glueSlowDb ? glueSlowAttack : glueSlowRelease;
        glueFastDb = target + (glueFastDb - target) * fast;
        glueSlowDb = target + (glueSlowDb - target) * slow;
    }
    else
    {
        glueFastDb *= glueFastRelease;
        glueSlowDb *= glueFastRelease;
    }

    const float gain = dbToGain (-std::max (glueFastDb, glueSlowDb));
    left = (mid + sideOut) * gain;
    right = (mid - sideOut) * gain;
}

float Engine::saturateChannel (int channel, float sample)
{
    const float x = std::clamp (sample, -2.0f, 2.0f);
    const float h = saturationSplit[channel].process (x);
    float y = x + saturationA2 * x * x + saturationA3 * x * x * x;
    if (stageCurrent.saturateOn > 0.0005f)
        y += 14.0f * stageCurrent.saturateOn * (saturationA2 * h * h + saturationA3 * h * h * h);

    const float z = y - dcInput[channel] + dcPole * dcOutput[channel];
    dcInput[channel] = y;
    dcOutput[channel] = z;
    return y + (z - y) * saturationDcMix;
}

void Engine::deHarshDetect (float left, float right)
{
    const auto follow = [this] (float& power, float x)
    {
        const float p = x * x;
        power = p + (power - p) * (p > power ? deHarshRiseCoeff : deHarshFallCoeff);
    };

    const float mid = (left + right) * 0.5f;
    follow (deHarshRefPower, deHarshReference.process (mid));
    for (int band = 0; band < 3; ++band)
        follow (deHarshPower[band], deHarshBandPass[band].process (mid));
}

void Engine::deHarshControl()
{
    const bool valid = deHarshRefPower > 1e-7f;
    const float maxDb = stageCurrent.deHarshMaxDb;
    const int eventLength = static_cast<int> (0.08 * sampleRate);

    for (int band = 0; band < 3; ++band)
    {
        float x = 0.0f;
        if (valid)
        {
            const float rel = 10.0f * std::log10 ((deHarshPower[band] + 1e-12f) / (deHarshRefPower + 1e-12f));
            float& baseline = deHarshBaseline[band];
            baseline = deHarshStarted ? baseline + (rel - baseline) * (1.0f - deHarshBaselineCoeff) : rel;
            x = (rel - baseline - 6.0f) * 0.6f;
        }

        const float target = std::clamp (x, 0.0f, maxDb);
        float& cut = deHarshCutDb[band];
        cut = target + (cut - target) * (target > cut ? deHarshAttackCoeff : deHarshReleaseCoeff);

        if (band == 2)
        {
            const float sum = deHarshCutDb[0] + deHarshCutDb[1] + deHarshCutDb[2];
            if (sum > 1.5f * maxDb)
            {
                const float scale = 1.5f * maxDb / sum;
                for (float& c : deHarshCutDb)
                    c *= scale;
            }
        }

        // The harsh-event counter: a band 16 dB over its baseline for 80 ms is one event.
        if (x < 6.0f)
        {
            harshRun[band] = 0;
        }
        else
        {
            harshRun[band] += 16;
            if (harshRun[band] >= eventLength && harshRun[band] < eventLength + 16)
                harshEvents[band] += 1.0;
        }

        if (std::abs (cut - deHarshAppliedDb[band]) > 0.05f || (cut < 0.05f && deHarshAppliedDb[band] != 0.0f))
        {
            const float v = cut < 0.05f ? 0.0f : cut;
            const double centre = deHarshFrequencies[static_cast<size_t> (band)];
            designCascade (deHarshCut + 2 * band, 2,
                           [this, centre, v] (Biquad& s) { designPeakingBell (s, sampleRate, centre, 1.2, -v); });
            deHarshAppliedDb[band] = v;
        }
    }

    if (valid)
        deHarshStarted = true;
}

void Engine::shine (float& left, float& right)
{
    const float mid = (left + right) * 0.5f;
    const float side = (left - right) * 0.5f;

    const auto run = [] (Biquad& shelf, float appliedDb, float x)
    {
        if (appliedDb != 0.0f)
            return shelf.process (x);
        shelf.clearStates();
        return x;
    };
    const float midOut = run (shineMidShelf, shineMidAppliedDb, mid);
    const float sideOut = run (shineSideShelf, shineSideAppliedDb, side);

    const float addLeft = (midOut + sideOut) - left;
    const float addRight = (midOut - sideOut) - right;
    headroomClamp (shineEnvelope, shineScale, 1.1f, clampReleaseCoeff, clampRiseCoeff, left, right, addLeft, addRight);
}

//==============================================================================
// Chain end: makeup, density, auto gain and the lookahead limiter.
void Engine::endStages (float& left, float& right, float makeup, float inputPeak)
{
    left *= makeup;
    right *= makeup;

    density (left, right, makeup);
    autoGainStage (left, right);
    guard (left, right, inputPeak);
}

void Engine::density (float& left, float& right, float makeup)
{
    const float peak = std::max (std::abs (left), std::abs (right));
    densityHold = peak > densityHold ? peak : densityHold * holdDecayCoeff;

    const float ref = 0.1259f * makeup;
    float w = 0.0f;
    if (stageCurrent.densityAmount > 0.0005f && densityHold > 1e-6f && ref > 1e-9f)
    {
        const float ratio = densityHold / ref;
        const float level = ratio > 1e-6f ? 20.0f * std::log10 (ratio) : -120.0f;
        w = std::clamp ((13.0f - level) * 0.25f, 0.0f, 1.0f);
    }
    densityWeight = w + (densityWeight - w) * densityWeightCoeff;

    const float amount = stageCurrent.densityAmount * densityWeight;
    if (amount > 0.0005f)
    {
        const float sc = std::max (2.512f * ref, densityHold);
        const auto curve = [amount, sc] (float x)
        {
            const float u = x / sc;
            return ((1.0f + amount) * u - amount * u * u * u) * sc;
        };
        const float yLeft = curve (left), yRight = curve (right);
        const float pre = left * left + right * right;
        const float post = yLeft * yLeft + yRight * yRight;
        densityPrePower = pre + (densityPrePower - pre) * densityPowerCoeff;
        densityPostPower = post + (densityPostPower - post) * densityPowerCoeff;
        const float comp =
            densityPostPower > 1e-12f ? std::clamp (std::sqrt (densityPrePower / densityPostPower), 0.7f, 1.0f) : 1.0f;
        left = comp * yLeft;
        right = comp * yRight;
    }
    else
    {
        densityPrePower = densityPostPower = 0.0f;
    }
}

void Engine::autoGainStage (float& left, float& right)
{
    const float peak = std::max (std::abs (left), std::abs (right));
    autoGainHold = peak > autoGainHold ? peak : autoGainHold * holdDecayCoeff;

    float target = 1.0f;
    if (stageCurrent.autoGainMaxDb > 0.005f && autoGainHold > 1e-6f)
    {
        const float room = guardCeiling / (1.122f * autoGainHold);
        if (room >= 1.0f)
            target = std::min (autoGainLimit, room);
    }

    const float previous = autoGain;
    if (autoGain > target)
        autoGain = target + (autoGain - target) * autoGainFallCoeff;
    else
        autoGain = autoGain + (target - autoGain) * (1.0f - autoGainRiseCoeff);

    // Close to the target a step falls below the float's resolution and the gain would stop
    // short (rising, 0.05 dB at 48 kHz and 0.2 dB at 192 kHz); from there it moves on by one
    // ulp per sample. While the step still registers, nothing here changes.
    if (autoGain == previous && autoGain != target)
        autoGain = std::nextafter (autoGain, target);

    left *= autoGain;
    right *= autoGain;
}

void Engine::guard (float& left, float& right, float inputPeak)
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

    const float threshold = std::min (guardCeiling, std::max (guardFloor, 1.122f * inputTrack * makeupGain * autoGain));
    const float peak = std::max (std::abs (left), std::abs (right));
    const float required = peak > threshold ? threshold / peak : 1.0f;

    const auto write = static_cast<size_t> (guardWrite);
    const float leaving = guardGainRing[write];
    guardGainRing[write] = required;
    guardDelayLeft[write] = left;
    guardDelayRight[write] = right;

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
    guardBoxIndex = guardBoxIndex + 1 == lookahead ? 0 : guardBoxIndex + 1;

    // Re-sum exactly now and then so that the running sum cannot drift.
    if (++guardRecount == 4096)
    {
        guardRecount = 0;
        guardBoxSum = 0.0;
        for (const float m : guardBoxRing)
            guardBoxSum += static_cast<double> (m);
    }

    const auto average = static_cast<float> (guardBoxSum / lookahead);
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

void Engine::measureLowEnd (float left, float right)
{
    const double l = lowMeterFilter[1].process (lowMeterFilter[0].process (left));
    const double r = lowMeterFilter[3].process (lowMeterFilter[2].process (right));
    lowLL += l * l;
    lowRR += r * r;
    lowLR += l * r;
}

//==============================================================================
void Engine::updateStageSettings (int n)
{
    stageTarget = stageSettingsFor (finish, balance);
    stageTarget.saturateOn = saturate ? 1.0f : 0.0f;
    const float makeupTarget = std::pow (10.0f, makeupGainDbFor (finish, balance) * 0.05f);

    if (firstRun)
    {
        firstRun = false;
        stageCurrent = stageTarget;
        makeupGain = makeupTarget;
        updateToneFilters (true);
        return;
    }

    const auto k = static_cast<float> (1.0 - std::exp (-n / (0.02 * sampleRate)));
    for (int i = 0; i < StageSettings::numFields; ++i)
    {
        float& current = stageCurrent.field (i);
        current = current + (stageTarget.field (i) - current) * k;
    }
    makeupGain = makeupGain + (makeupTarget - makeupGain) * k;
    updateToneFilters (false);
}

void Engine::updateToneFilters (bool force)
{
    const auto bellGain = [] (float db) { return std::abs (db) < 0.005f ? 0.0f : db; };

    if (force || std::abs (stageCurrent.lowBellDb - lowBellAppliedDb) > 0.005f)
    {
        lowBellAppliedDb = bellGain (stageCurrent.lowBellDb);
        designCascade (lowBell, 2,
                       [this] (Biquad& s) { designPeakingBell (s, sampleRate, 100.0, 0.8, lowBellAppliedDb); });
    }
    if (force || std::abs (stageCurrent.mudCutDb - mudAppliedDb) > 0.005f)
    {
        mudAppliedDb = bellGain (stageCurrent.mudCutDb);
        designCascade (mudBell, 2, [this] (Biquad& s) { designPeakingBell (s, sampleRate, 320.0, 0.7, mudAppliedDb); });
    }
    if (force || std::abs (stageCurrent.shineMidDb - shineMidAppliedDb) > 0.005f)
    {
        designHighShelf (shineMidShelf, sampleRate, 7000.0, stageCurrent.shineMidDb, 0.6);
        shineMidAppliedDb = stageCurrent.shineMidDb;
    }
    if (force || std::abs (stageCurrent.shineSideDb - shineSideAppliedDb) > 0.005f)
    {
        designHighShelf (shineSideShelf, sampleRate, 7000.0, stageCurrent.shineSideDb, 0.6);
        shineSideAppliedDb = stageCurrent.shineSideDb;
    }
}

//==============================================================================
// Level learning.
void Engine::prepareLearner (double rate)
{
    auto& l = learner;
    l.sampleRate = rate;
    for (int ch = 0; ch < 2; ++ch)
    {
        designHighShelf (l.kWeighting[ch], rate, 1681.0, 4.0, 1.0);
        designHighPass (l.kWeighting[2 + ch], rate, 38.0, 0.5);
    }
    l.blockLength = std::max (1, static_cast<int> (std::round (0.1 * rate)));
    l.history.reserve (LevelLearner::historyCapacity);
    l.scratch.reserve (LevelLearner::historyCapacity);
    clearStates (l.kWeighting);
    l.blockSum = 0.0;
    l.blockPeak = 0.0;
    l.afterClick = false;
    l.blockCount = 0;

    // A new rate must not leave the chain halfway through a ramp timed for the old one.
    if (l.gainStepsLeft >= 1)
    {
        l.learnedGain = l.gainTarget;
        l.gainStepsLeft = 0;
    }
}

void Engine::measureLearnInput (const float* left, const float* right, int n)
{
    auto& l = learner;
    for (int i = 0; i < n; ++i)
    {
        const float yLeft = l.kWeighting[2].process (l.kWeighting[0].process (left[i]));
        const float yRight = l.kWeighting[3].process (l.kWeighting[1].process (right[i]));
        const double frame = static_cast<double> (yLeft) * yLeft + static_cast<double> (yRight) * yRight;
        l.blockSum += frame;
        l.blockPeak = std::max (l.blockPeak, frame);
        if (++l.blockCount >= l.blockLength)
        {
            // One sample that holds most of a 100 ms block is a click, not music (music spreads
            // its energy over many); so is what the K-weighting rings out of it into the next.
            const bool click = l.blockPeak > 0.5 * l.blockSum;
            // A block that overflowed is no music to learn from; it goes, and with it any
            // non-finite state of the K-weighting.
            const auto meanSquare = static_cast<float> (l.blockSum / l.blockCount);
            if (std::isfinite (meanSquare))
                addLearnBlock (meanSquare, click || l.afterClick);
            else
                clearStates (l.kWeighting);
            l.afterClick = click;
            l.blockSum = 0.0;
            l.blockPeak = 0.0;
            l.blockCount = 0;
        }
    }
}

void Engine::addLearnBlock (float meanSquare, bool click)
{
    auto& l = learner;
    l.ring[static_cast<size_t> (l.ringIndex)] = meanSquare;
    l.ringClick[static_cast<size_t> (l.ringIndex)] = click;
    l.ringIndex = (l.ringIndex + 1) % LevelLearner::ringLength;
    l.ringFill = std::min (l.ringFill + 1, LevelLearner::ringLength);

    double sum = 0.0;
    for (int i = 0; i < l.ringFill; ++i)
        sum += l.ring[static_cast<size_t> (i)];
    l.shortTermLufs = static_cast<float> (loudnessOf (sum / l.ringFill));

    // Quiet passages and the first 0.9 s are not music to learn from.
    if (l.ringFill < 10 || !(l.shortTermLufs > -40.0f))
        return;

    if (l.learnState == learnLocked)
    {
        l.relearnCount = l.shortTermLufs > l.learnedLufs + 4.0f ? std::min (l.relearnCount + 1, 100000) : 0;
        return;
    }

    // Nor is a click: what is learned is the loudness of the window without it.
    const float songLufs = songLoudnessOfRing();
    if (!(songLufs > -40.0f))
        return;

    if (l.learnState == learnWaiting)
        l.learnState = learnListening;

    ++l.listenCount;
    l.history.push_back (songLufs);

    if (l.listenCount < 100)
    {
        setLearnedLevel (percentileOf (l.history, l.scratch, 0.9f));
    }
    else if (l.listenCount == 100)
    {
        l.learnedLufs = percentileOf (l.history, l.scratch, 0.9f);
        setLearnedLevel (l.learnedLufs);
    }
    else if (songLufs > l.learnedLufs + 1.5f)
    {
        ++l.louderCount;
        l.louderSum += songLufs;
        if (l.louderCount == 30)
        {
            l.learnedLufs = l.louderSum / static_cast<float> (l.louderCount);
            setLearnedLevel (l.learnedLufs);
            l.louderSum = 0.0f;
            l.louderCount = 0;
        }
    }
    else
    {
        l.louderSum = 0.0f;
        l.louderCount = 0;
    }

    if (l.listenCount >= 600)
        l.learnState = learnLocked;
}

float Engine::songLoudnessOfRing() const
{
    const auto& l = learner;
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < l.ringFill; ++i)
    {
        const auto slot = static_cast<size_t> (i);
        if (!l.ringClick[slot])
        {
            sum += l.ring[slot];
            ++count;
        }
    }
    if (count == l.ringFill)
        return l.shortTermLufs;
    return count > 0 ? static_cast<float> (loudnessOf (sum / count)) : -120.0f;
}

void Engine::setLearnedLevel (float songLufs)
{
    auto& l = learner;
    l.learnedTrimDb = std::clamp (-18.0f - songLufs, -24.0f, 12.0f);
    l.gainTarget = std::pow (10.0f, l.learnedTrimDb * 0.05f);
    l.gainStepsLeft = std::max (1, static_cast<int> (2.0 * l.sampleRate));
    l.gainStep = (l.gainTarget - l.learnedGain) / static_cast<float> (l.gainStepsLeft);
}

float Engine::nextLearnedGain()
{
    auto& l = learner;
    if (l.gainStepsLeft <= 0)
        return l.learnedGain;

    l.learnedGain += l.gainStep;
    if (--l.gainStepsLeft == 0)
        l.learnedGain = l.gainTarget;
    return l.learnedGain;
}

void Engine::lockLearnedLevel (float trimDb, float songLufs)
{
    auto& l = learner;
    l.learnedLufs = songLufs;
    l.learnState = learnLocked;
    l.learnedTrimDb = std::clamp (trimDb, -24.0f, 12.0f);
    l.gainTarget = std::pow (10.0f, l.learnedTrimDb * 0.05f);
    l.learnedGain = l.gainTarget;
    l.gainStepsLeft = 0;
    l.gainStep = 0.0f;
    l.history.clear();
    l.relearnCount = 0;
    l.listenCount = 600;
}

void Engine::lockLearningNow()
{
    auto& l = learner;
    if (l.learnState != learnListening || l.history.empty())
        return;

    l.learnedLufs = percentileOf (l.history, l.scratch, 0.9f);
    setLearnedLevel (l.learnedLufs);
    l.learnState = learnLocked;
}

void Engine::restartLearning()
{
    auto& l = learner;
    l.learnState = learnWaiting;
    l.history.clear();
    l.louderCount = 0;
    l.relearnCount = 0;
    l.listenCount = 0;
    l.louderSum = 0.0f;
}

//==============================================================================
// Measurements.
namespace
{
/** 20 log10 of a linear peak, -120 at or below 1e-6. */
float peakDb (float peak)
{
    return peak > 1e-6f ? 20.0f * std::log10 (peak) : -120.0f;
}
} // namespace

void Engine::measureInput (const float* left, const float* right, int n)
{
    // The peak is kept linear and turned into dB only where a figure needs it; the
    // logarithm is monotonic, so the running maximum comes out the same.
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        peak = std::max ({peak, std::abs (left[i]), std::abs (right[i])});

        const float yLeft = kWeighting[2].process (kWeighting[0].process (left[i]));
        const float yRight = kWeighting[3].process (kWeighting[1].process (right[i]));
        blockSum += static_cast<double> (yLeft) * yLeft + static_cast<double> (yRight) * yRight;
        if (++blockCount >= blockLength)
        {
            const double meanSquare = blockSum / blockCount;
            blockSum = 0.0;
            blockCount = 0;
            inputPeakDb = std::max (inputPeakDb, peakDb (peak));
            addLoudnessBlock (meanSquare);
        }
    }
    inputPeakDb = std::max (inputPeakDb, peakDb (peak));
}

void Engine::addLoudnessBlock (double meanSquare)
{
    const double blockLufs = loudnessOf (meanSquare);
    if (blockLufs > -70.0)
    {
        const int bin = static_cast<int> (std::min ((blockLufs + 70.0) * 10.0, histogramBins - 1.0));
        histogramSum[bin] += meanSquare;
        histogramCount[bin] += 1;
        gatedSum += meanSquare;
        gatedCount += 1;

        // Relative gate: only the bins from 10 LU under the absolutely gated mean count.
        const double ungated = loudnessOf (gatedSum / gatedCount);
        const double gatePosition = std::ceil ((ungated - 10.0 + 70.0) * 10.0);
        const int gate = gatePosition < histogramBins ? static_cast<int> (gatePosition) : histogramBins;
        if (gate < histogramBins)
        {
            double sum = 0.0;
            int count = 0;
            for (int b = std::max (gate, 0); b < histogramBins; ++b)
            {
                sum += histogramSum[b];
                count += histogramCount[b];
            }
            if (count > 0)
                integratedLufs = static_cast<float> (loudnessOf (sum / count));
        }
    }

    if (integratedLufs > -70.0f)
        plrDb = inputPeakDb - integratedLufs;
}

void Engine::measureTruePeak (const float* left, const float* right, int n)
{
    const float peak = std::max (truePeakMeters[0].process (left, n), truePeakMeters[1].process (right, n));
    truePeakDb = std::max (truePeakDb, peakDb (peak));
}

void Engine::analyseToneInput (double mid)
{
    for (auto& band : toneBands)
    {
        if (!band.enabled)
            continue;
        const double y = band.process (mid);
        band.blockEnergy += y * y;
    }

    toneSum += mid * mid;
    if (++toneCount >= toneBlockLength)
        finishToneBlock();
}

void Engine::finishToneBlock()
{
    const double meanSquare = toneSum / toneCount;
    if (meanSquare <= 1e-5)
    {
        // Quiet blocks say nothing about the tone balance.
        for (auto& band : toneBands)
            band.blockEnergy = 0.0;
    }
    else
    {
        // In real time the balance follows the last half minute; a bounce sums the whole song.
        const double decay = realtime ? toneDecay : 1.0;
        for (auto& band : toneBands)
        {
            band.smoothedEnergy = decay * band.smoothedEnergy + band.blockEnergy;
            band.blockEnergy = 0.0;
        }
        toneSeconds += toneCount / sampleRate;
        analyseTone();
    }
    toneSum = 0.0;
    toneCount = 0;
}

void Engine::analyseTone()
{
    std::array<double, numToneBands> levels{};
    for (int i = 0; i < numToneBands; ++i)
    {
        const auto& band = toneBands[i];
        // +2 dB per octave around 1 kHz, so that a balanced mix reads flat.
        levels[static_cast<size_t> (i)] =
            band.enabled ? 10.0 * std::log10 (band.smoothedEnergy + 1e-30) + 2.0 * std::log2 (band.centreHz / 1000.0)
                         : -300.0;
    }

    const auto average = [this, &levels] (double lo, double hi) { return bandAverageDb (toneBands, levels, lo, hi); };
    const double reference = average (500.0, 2000.0);
    toneLowDb = static_cast<float> (average (40.0, 160.0) - reference);
    toneLowMidDb = static_cast<float> (average (200.0, 400.0) - reference);
    tonePresDb = static_cast<float> (average (2500.0, 5000.0) - reference);
    toneAirDb = toneBands[25].enabled ? static_cast<float> (average (6300.0, 12700.0) - reference) : 0.0f;

    double best = -100.0;
    float bestHz = 0.0f;
    for (int i = 2; i <= 25; ++i)
    {
        const float centre = toneBands[i].centreHz;
        if (centre < 1500.0f || centre > 6500.0f || !toneBands[i + 2].enabled)
            continue;
        const auto level = [&levels] (int b) { return levels[static_cast<size_t> (b)]; };
        const double prominence = level (i) - (level (i - 2) + level (i + 2)) / 2.0;
        if (prominence > best)
        {
            best = prominence;
            bestHz = centre;
        }
    }
    tonePeakDb = static_cast<float> (best);
    tonePeakHz = bestHz;
}

void Engine::updateCallFigures()
{
    if (lowLL > 1e-9 && lowRR > 1e-9)
    {
        lowCorrelation = static_cast<float> (lowLR / std::sqrt (lowLL * lowRR));
        const double side = std::max (0.0, (lowLL + lowRR - 2.0 * lowLR) / 4.0);
        const double mid = (lowLL + lowRR + 2.0 * lowLR) / 4.0;
        lowSideDb = static_cast<float> (10.0 * std::log10 ((side + 1e-15) / (mid + 1e-15)));
    }

    const double total = harshEvents[0] + harshEvents[1] + harshEvents[2];
    harshPerMinute = heardSeconds > 1.0 ? static_cast<float> (total / (heardSeconds / 60.0)) : 0.0f;
    int most = 0;
    for (int band = 1; band < 3; ++band)
        if (harshEvents[band] > harshEvents[most])
            most = band;
    harshHz = total > 0.0 ? deHarshFrequencies[static_cast<size_t> (most)] : 0.0f;
}

BounceReport Engine::getReport() const
{
    BounceReport r;
    r.seconds = static_cast<float> (seconds);
    r.heardSeconds = static_cast<float> (heardSeconds);
    r.truePeakDb = truePeakDb;
    r.lowCorrelation = lowCorrelation;
    r.lowSideDb = lowSideDb;
    r.harshPerMinute = harshPerMinute;
    r.harshHz = harshHz;
    r.plrDb = plrDb;
    r.inputPeakDb = inputPeakDb;
    r.guardMaxDb = guardMaxDb;
    r.toneSeconds = static_cast<float> (toneSeconds);
    r.toneLowDb = toneLowDb;
    r.toneLowMidDb = toneLowMidDb;
    r.tonePresDb = tonePresDb;
    r.toneAirDb = toneAirDb;
    r.tonePeakDb = tonePeakDb;
    r.tonePeakHz = tonePeakHz;
    return r;
}

} // namespace mz48
