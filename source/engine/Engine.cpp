#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace mz48
{
namespace
{
constexpr int subBlockLength = 32;
constexpr double twoPi = 6.283185307179586;

/** max(8, round(0.001 x rate)), halves away from zero. */
int lookaheadFor (double rate)
{
    return std::max (8, static_cast<int> (std::round (0.001 * rate)));
}

/** Designs the first section and copies its coefficients to the rest of the cascade. */
template <typename Design>
void designCascade (Biquad* sections, int count, Design&& design)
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

template <size_t N>
void clearStates (Biquad (&sections)[N])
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
        designCascade (deHarshCut + 2 * band, 2, [fs, centre] (Biquad& s) { designPeakingBell (s, fs, centre, 1.2, 0.0); });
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
    lastClickSample = -1000000;
    lastHoldSample = -1000000;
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
    toneSeconds = 0.0;
    toneLowDb = toneLowMidDb = tonePresDb = toneAirDb = tonePeakDb = tonePeakHz = 0.0f;

    clearStates (lowMeterFilter);
    clearStates (lowListenTap);
    clearStates (kWeighting);
    lowLL = lowRR = lowLR = 0.0;
    for (int band = 0; band < 3; ++band)
        harshEvents[band] = 0.0;
    heardSeconds = 0.0;
}

//==============================================================================
void Engine::process (float* left, float* right, int n)
{
    if (n < 1)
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

    float tightenMax = 0.0f, glueMax = 0.0f, deHarshMax = 0.0f;
    for (int offset = 0; offset < n; offset += subBlockLength)
    {
        subBlockGains = gains + offset;
        processSubBlock (left + offset, right + offset, std::min (subBlockLength, n - offset));
        tightenMax = std::max (tightenMax, tightenAmountDb);
        glueMax = std::max ({ glueMax, glueFastDb, glueSlowDb });
        deHarshMax = std::max ({ deHarshMax, deHarshCutDb[0], deHarshCutDb[1], deHarshCutDb[2] });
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
}

void Engine::processSubBlock (float* left, float* right, int n)
{
    updateStageSettings (n);

    for (int i = 0; i < n; ++i)
    {
        delayByLookahead (left[i], right[i]);
        ++sampleCounter;
    }
}

void Engine::delayByLookahead (float& left, float& right)
{
    const int ringLength = lookahead + 1;
    guardDelayLeft[static_cast<size_t> (guardWrite)] = left;
    guardDelayRight[static_cast<size_t> (guardWrite)] = right;
    guardWrite = guardWrite + 1 == ringLength ? 0 : guardWrite + 1;
    left = guardDelayLeft[static_cast<size_t> (guardWrite)];
    right = guardDelayRight[static_cast<size_t> (guardWrite)];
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
        designCascade (lowBell, 2, [this] (Biquad& s) { designPeakingBell (s, sampleRate, 100.0, 0.8, lowBellAppliedDb); });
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
// The level learner and the measurements proper are filled in elsewhere; these are the
// entry points the frame calls, kept minimal so that the chain runs at the held level.
void Engine::prepareLearner (double rate)
{
    learner.sampleRate = rate;
    learner.blockLength = std::max (1, static_cast<int> (std::round (0.1 * rate)));
}

void Engine::measureLearnInput (const float*, const float*, int) {}

float Engine::nextLearnedGain()
{
    return learner.learnedGain;
}

void Engine::measureTruePeak (const float*, const float*, int) {}

void Engine::lockLearnedLevel (float trimDb, float songLufs)
{
    learner.learnedTrimDb = trimDb;
    learner.learnedLufs = songLufs;
    learner.learnState = learnLocked;
}

void Engine::lockLearningNow() {}

void Engine::restartLearning()
{
    learner.learnState = learnWaiting;
    learner.learnedTrimDb = 0.0f;
    learner.learnedLufs = -18.0f;
}

} // namespace mz48
