/*
 * Trims the incoming stereo audio, cuts each call into short sub-blocks and runs every sample
 * through the processing chain, with the meters tapped in along the way. Settings move once per
 * sub-block: targets derived from finish and balance are smoothed into stageCurrent, which several
 * stages then read before the samples run. The learned gain is applied at the head of the chain
 * and divided out again with the makeup near its end. A chain that turns non-finite is restarted,
 * and that sub-block is silenced. prepare() must come first, and the true peak of the final output
 * is measured only when the caller hands that output to measureTruePeak().
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace mz48
{
namespace
{
// Longest run of samples with fixed stage settings. Every call starts its own grid, so 100 samples
// are cut into 32, 32, 32 and 4.
constexpr int subBlockLength = 32;
/** What the de-harsh stage removes is heard +12 dB up. */
constexpr float removalListenGain = 3.981f;
/** The WEIGHT activity is full at this weight level, -15 dB. */
constexpr float fullWeightLevel = 0.1778f;
} // namespace

Engine::Engine() = default;
Engine::~Engine() = default;

//==============================================================================
void Engine::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    // Never shorter than one sub-block, even for a block size of zero. A non-empty scratch is also
    // how process() knows that prepare() has run.
    gainScratch.assign (static_cast<size_t> (std::max (subBlockLength, blockSize)), 1.0f);
    inGainCoeff = onePoleCoefficient (0.020, sampleRate);

    learner.prepare (sampleRate);

    lowEnd.prepare (sampleRate);
    glue.prepare (sampleRate);
    saturation.prepare (sampleRate);
    deHarsh.prepare (sampleRate);
    shine.prepare (sampleRate);
    density.prepare (sampleRate);
    autoGain.prepare (sampleRate);
    guard.prepare (sampleRate);
    lowListenTap.prepare (sampleRate);

    toneAnalyser.prepare (sampleRate);
    lowEndMeter.prepare (sampleRate);
    for (auto& meter : truePeakMeters)
        meter = TruePeakMeter (sampleRate);
    loudness.prepare (sampleRate);

    // The 100 Hz and 320 Hz bells are designed by the first sub-block (firstRun).
    reset();
}

void Engine::reset()
{
    lowEnd.reset();
    glue.reset();
    saturation.reset();
    deHarsh.reset();
    shine.reset();
    density.reset();
    autoGain.reset();
    sampleCounter = 0;

    stageActivity.fill (0.0f);
    // Makes the next sub-block copy its targets instead of gliding from the old settings.
    firstRun = true;

    resetGuard();
    resetMeasurements();
}

void Engine::resetMeasurements()
{
    seconds = 0.0;
    heardSeconds = 0.0;
    truePeakDb = floorDb;
    guard.resetFigures();
    deHarsh.resetEvents();

    lowEndMeter.reset();
    lowListenTap.reset();
    loudness.reset();
    for (auto& meter : truePeakMeters)
        meter.reset();
    toneAnalyser.reset();
}

// mudBell is absent because the forced tone update of a first run takes care of it.
void Engine::designChainFilters()
{
    lowEnd.designFilters();
    glue.designFilters();
    saturation.designFilters();
    deHarsh.designFilters();
    shine.designFilters();
}

//==============================================================================
void Engine::process (float* left, float* right, int n)
{
    // Unprepared, there is no scratch to cut the call into: leave the audio as it is.
    if (n < 1 || gainScratch.empty())
        return;

    const int capacity = static_cast<int> (gainScratch.size());
    // A call longer than the scratch is cut into pieces that fit, so the recursion goes one level
    // deep. With a capacity of 512, 1200 samples run as 512, 512 and 176.
    if (n > capacity)
    {
        for (int offset = 0; offset < n; offset += capacity)
            process (left + offset, right + offset, std::min (capacity, n - offset));
        return;
    }

    // Has to come before the trim loop, since the learner listens to the raw input and the loop
    // overwrites it.
    learner.measureLearnInput (left, right, n);

    // The gain of each sample is kept because the chain later divides it out sample by sample; one
    // value per call would be wrong while the trim is gliding.
    float* gains = gainScratch.data();
    for (int i = 0; i < n; ++i)
    {
        inGain = onePoleStep (inGain, inGainTarget, inGainCoeff);
        gains[i] = inGain;
        left[i] *= inGain;
        right[i] *= inGain;
    }

    loudness.process (left, right, n);

    float tightenMax = 0.0f, glueMax = 0.0f, deHarshMax = 0.0f;
    for (int offset = 0; offset < n; offset += subBlockLength)
    {
        subBlockGains = gains + offset;
        const int length = std::min (subBlockLength, n - offset);
        processSubBlock (left + offset, right + offset, length);
        if (!chainIsFinite (left + offset, right + offset, length))
            recoverFromNonFinite (left + offset, right + offset, length);
        tightenMax = std::max (tightenMax, lowEnd.getTightenAmountDb());
        glueMax = std::max (glueMax, glue.getReductionDb());
        deHarshMax = std::max (deHarshMax, deHarsh.getLargestCutDb());
    }
    // processSubBlock() takes a null pointer as unity input gain, so a stale pointer must not
    // outlive the call.
    subBlockGains = nullptr;

    // Decided once per call: heardSeconds grows by the whole call or not at all.
    const bool heard = learner.hearsSignal();
    updateActivities (tightenMax, glueMax, deHarshMax, heard);

    seconds += n / sampleRate;
    if (heard)
        heardSeconds += n / sampleRate;

    lowEndMeter.updateFigures();
}

void Engine::processSubBlock (float* left, float* right, int n)
{
    setUpSubBlock (n);

    for (int i = 0; i < n; ++i)
    {
        const float inputGain = subBlockGains != nullptr ? subBlockGains[i] : 1.0f;
        const float learnedGain = learner.nextLearnedGain();
        // The chain works on the raw input times the learned gain. A zero input gain only
        // ever multiplies silence; dividing by it would turn that silence into NaN.
        const float learnedLevel = inputGain > 0.0f ? learnedGain / inputGain : learnedGain;
        // Taken from the trimmed input here, because left[i] and right[i] are overwritten before
        // the sample is finished.
        const float inputPeak = std::max (std::abs (left[i]), std::abs (right[i]));

        toneAnalyser.process ((static_cast<double> (left[i]) + static_cast<double> (right[i])) * 0.5, realtime);

        // Low-end listen tap on the trimmed input, whatever is being listened to.
        float tapLeft = 0.0f, tapRight = 0.0f;
        lowListenTap.process (left[i], right[i], tapLeft, tapRight);

        // With an input gain of 0.5 and a learned gain of 2, learnedLevel is 4; the sample already
        // carries the 0.5, so the chain sees the raw input times 2.
        float l = learnedLevel * left[i];
        float r = learnedLevel * right[i];
        float removedLeft = 0.0f, removedRight = 0.0f;

        lowEnd.process (l, r, sampleCounter, stageCurrent);
        glue.process (l, r);
        saturation.process (l, r);
        // The flag is true on every 16th sample. The counter runs on across sub-blocks and calls,
        // so this pace does not depend on how the host cuts its blocks.
        deHarsh.process (l, r, (sampleCounter & 15) == 0, stageCurrent, removedLeft, removedRight);
        mudBell.process (l, r);
        shine.process (l, r);

        // The learned level comes out again with the makeup, so the output stays at the
        // level of the trimmed input.
        const float makeup = makeupGain / learnedLevel;
        // Continuing the example above, a makeupGain of 1.2 gives 1.2 / 4 = 0.3, and 0.3 times 4
        // leaves the trimmed input times 1.2.
        l *= makeup;
        r *= makeup;
        density.process (l, r, makeup);
        autoGain.process (l, r, guard.getCeiling());
        guard.process (l, r, inputPeak, makeupGain, autoGain.getGain());

        lowEndMeter.process (l, r);

        // Listening only swaps what is written out. The chain, guard and meters have already taken
        // the sample, so their states and figures carry on unchanged. The removed signal needs the
        // makeup too, as it was picked up at the learned level.
        if (listenSelect == selectDeHarshRemoval)
        {
            left[i] = makeup * removedLeft * removalListenGain;
            right[i] = makeup * removedRight * removalListenGain;
        }
        else if (listenSelect == selectLowEnd)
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

// The stage settings must be updated first, since the stages set up after them read stageCurrent.
void Engine::setUpSubBlock (int n)
{
    updateStageSettings (n);
    guard.setUpSubBlock (bounceFor);
    glue.setUpSubBlock (stageCurrent);
    saturation.setUpSubBlock (stageCurrent);
    density.setUpSubBlock (stageCurrent);
    autoGain.setUpSubBlock (stageCurrent);
    lowEnd.setUpSubBlock();
}

void Engine::updateActivities (float tightenMax, float glueMax, float deHarshMax, bool heard)
{
    // Full scale is 4 dB for TIGHTEN and DE-HARSH, 2.5 dB for GLUE and 6 dB for SHINE; a tighten
    // of 2 dB shows 0.5. WEIGHT and SHINE are read from settings rather than from measured action,
    // so without the heard test they would light up in silence.
    stageActivity[0] = std::clamp (tightenMax * 0.25f, 0.0f, 1.0f);
    stageActivity[1] = heard ? std::clamp (stageCurrent.weightLevel / fullWeightLevel, 0.0f, 1.0f) : 0.0f;
    stageActivity[2] = std::clamp (glueMax / 2.5f, 0.0f, 1.0f);
    stageActivity[3] = std::clamp (deHarshMax * 0.25f, 0.0f, 1.0f);
    stageActivity[4] = heard ? std::clamp (stageCurrent.shineSideDb / 6.0f, 0.0f, 1.0f) : 0.0f;
}

// The guard is tested as well as the output because, while a listen tap is selected, left and
// right do not hold the chain's own signal.
bool Engine::chainIsFinite (const float* left, const float* right, int n) const
{
    // Whatever turns non-finite in the chain reaches the guard's delay line and gain, or the
    // output of a listen tap, within the sample.
    bool finite = guard.isFinite();
    for (int i = 0; i < n; ++i)
        finite = finite && std::isfinite (left[i]) && std::isfinite (right[i]);
    return finite;
}

// The reset also restarts the report's figures and sampleCounter, and sets firstRun so that the
// next sub-block takes its settings afresh. The learner is left alone.
void Engine::recoverFromNonFinite (float* left, float* right, int n)
{
    // A non-finite state would stay in every recursive filter for good, and a dynamic filter
    // designed from a non-finite gain would keep its coefficients: start the chain and the
    // meters afresh, as a prepare does, and let this sub-block be silence.
    designChainFilters();
    lowEnd.clearBell();
    mudBell.clearStates();
    reset();
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);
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

    // The step depends on the sub-block's length, so the 20 ms glide keeps its speed however the
    // audio is cut. At 48 kHz, 32 samples give 1 - exp(-32 / 960), about 0.033, and 4 samples
    // about 0.004.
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
    lowEnd.updateBell (stageCurrent.lowBellDb, force);
    mudBell.update (stageCurrent.mudCutDb, force, sampleRate);
    shine.update (stageCurrent.shineMidDb, stageCurrent.shineSideDb, force);
}

//==============================================================================
void Engine::measureTruePeak (const float* left, const float* right, int n)
{
    // The louder channel counts, and the maximum below lets the figure only rise until
    // resetMeasurements() returns it to floorDb.
    const float peak = std::max (truePeakMeters[0].process (left, n), truePeakMeters[1].process (right, n));
    truePeakDb = std::max (truePeakDb, peakDb (peak));
}

BounceReport Engine::getReport() const noexcept
{
    BounceReport report;
    report.seconds = static_cast<float> (seconds);
    report.truePeakDb = truePeakDb;
    report.lowCorrelation = lowEndMeter.getCorrelation();
    report.lowSideDb = lowEndMeter.getSideDb();
    // The harsh rate is taken over the heard time, not over all the time processed.
    report.harshPerMinute = deHarsh.harshPerMinuteOver (heardSeconds);
    report.harshHz = deHarsh.harshestBandHz();
    report.plrDb = loudness.getPlrDb();
    report.inputPeakDb = loudness.getInputPeakDb();
    report.guardMaxDb = guard.getMaxReductionDb();
    report.toneSeconds = static_cast<float> (toneAnalyser.getToneSeconds());
    report.toneLowDb = toneAnalyser.getLowDb();
    report.toneLowMidDb = toneAnalyser.getLowMidDb();
    report.tonePresDb = toneAnalyser.getPresDb();
    report.toneAirDb = toneAnalyser.getAirDb();
    report.tonePeakDb = toneAnalyser.getPeakDb();
    report.tonePeakHz = toneAnalyser.getPeakHz();
    report.heardSeconds = static_cast<float> (heardSeconds);
    return report;
}

} // namespace mz48
