// The audio path of MZ48AudioProcessor: one block in chunks, the requests it consumes, what it
// publishes for the editor and the block timing.

#include "core/MZ48AudioProcessor.h"

#include "core/CeilingPair.h"
#include "core/Platform.h"

#include <cmath>
#include <cstring>

namespace
{
/** The engine's input gain stays within these, dB, whatever a damaged trim says. */
constexpr float lowestInGainDb = -24.0f;
constexpr float highestInGainDb = 6.0f;

/** The automatic trim brings the loudest peak heard while learning to this, dBFS. */
constexpr float autoTrimPeakDb = -2.0f;

/** An input that never came over -80 dB while the learner listened gets no automatic trim. */
constexpr float calibrationPeakMinimum = 0.0001f;

/** Raises an atomic running maximum without a lock. */
void raiseMaximum (std::atomic<float>& maximum, float value) noexcept
{
    // A failed exchange reloads current, so the loop ends as soon as another thread has stored
    // something as large. If the editor takes the peak and leaves 0 meanwhile, the value is stored
    // against that 0. A NaN fails the comparison and is ignored.
    float current = maximum.load();
    while (value > current && !maximum.compare_exchange_weak (current, value))
    {
    }
}

float largestMagnitude (const float* samples, int count) noexcept
{
    float peak = 0.0f;
    // std::max keeps its first argument when the second is NaN, so such a sample can't become the
    // peak.
    for (int i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

bool isFiniteSample (float x) noexcept
{
    // Infinity and NaN are the floats whose exponent bits are all set. Testing the bits also works
    // where the compiler may assume that NaN never occurs.
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u;
}

/** Turns every sample of the first channels that keep() refuses into 0. */
template <typename Keep> void zeroSamplesUnless (juce::AudioBuffer<float>& buffer, int channels, int samples, Keep keep)
{
    for (int c = 0; c < channels; ++c)
    {
        float* const data = buffer.getWritePointer (c);
        for (int i = 0; i < samples; ++i)
            if (!keep (data[i]))
                data[i] = 0.0f;
    }
}
} // namespace
void MZ48AudioProcessor::scrubNonFinite (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    zeroSamplesUnless (buffer, channels, samples, isFiniteSample);
}

void MZ48AudioProcessor::scrubInput (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    zeroSamplesUnless (buffer, channels, samples,
                       [] (float x) { return isFiniteSample (x) && std::abs (x) <= inputBound; });
}

void MZ48AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto startTicks = nolq::platform::highResolutionTicks();
    const int n = buffer.getNumSamples();
    // At most two channels are processed, and never more than the buffer or the input layout has.
    const int ch = std::min ({getTotalNumInputChannels(), buffer.getNumChannels(), 2});

    // Without channels, samples or a prepared clipper the buffer is left as it came; the timing
    // below is still recorded.
    if (ch >= 1 && n >= 1 && softClipper.isPrepared())
    {
        // The order matters within one block: a relearn request overrides a level just restored,
        // and a render that starts now holds its report even if a restart request has just
        // released it.
        applyRestoredCalibration();
        consumeRequests();
        const bool offline = detectOfflineStart();
        const auto mode = selectListenMode (offline);

        engine.finish = params::finish.clamp (readRawValue (finishValue, params::finish.defaultValue));
        const float trimDb = readRawValue (inTrimValue, params::inTrim.defaultValue);
        // The limit applies before the conversion to a linear factor: -6 dB gives about 0.501, and
        // a damaged trim of 40 is held at 6 dB, about 1.995.
        engine.inGainTarget = std::pow (10.0f, juce::jlimit (lowestInGainDb, highestInGainDb, trimDb) / 20.0f);
        const float dryTarget = nolq::DryPath::trimGain (trimDb);
        engine.balance = params::balance.clamp (readRawValue (balanceValue, params::balance.defaultValue));
        engine.saturate = ParameterDefinition::isOn (readRawValue (saturateValue, params::saturate.defaultValue));
        const bool mastering =
            ParameterDefinition::isOn (readRawValue (bounceForValue, params::bounceFor.defaultValue));
        engine.bounceFor = mastering ? 1 : 0;
        const bool bypassed =
            ParameterDefinition::isOn (readRawValue (bypassValue, params::bypass.defaultValue)) || compareOn.load();
        // The editor's compare switch acts as a bypass here without touching the bypass parameter,
        // so the host sees no change.
        dryPath.setTargets (dryTarget, bypassed);

        // A non-finite input sample would stay in every recursive filter until the next
        // prepareToPlay, and so would a finite one huge enough to overflow a square there,
        // so the input is cleaned first, for the dry path as well.
        scrubInput (buffer, ch, n);

        // The work buffer holds chunkSize samples, so a longer block goes in pieces: 1200 samples
        // with a chunk of 512 run as 512, 512 and 176.
        for (int offset = 0; offset < n; offset += chunkSize)
            processChunk (buffer, offset, std::min (n - offset, chunkSize), ch, mode, offline, dryTarget, mastering);

        if (mode == mz48::listenAfterStreaming)
            runListenRoundTrip (buffer, ch, n);

        // Channels beyond the processed ones would otherwise still carry whatever the host left in
        // them.
        for (int c = ch; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, n);

        // Comes last, so it also covers what the round trip wrote.
        scrubNonFinite (buffer, ch, n);
        publishAnalysis();
    }

    recordBlockTiming (startTicks, n);
}

void MZ48AudioProcessor::applyRestoredCalibration()
{
    nolq::StateBlock::RestoredCalibration restored;
    if (stateBlock.takeRestoredCalibration (restored))
    {
        // The saved level is locked directly, without listening again.
        engine.lockLearnedLevel (restored.trimDb, restored.songLufs);
        // A level from a saved state is no new lock: the trim saved with it stands.
        previousLearnState = mz48::learnLocked;
    }
}

void MZ48AudioProcessor::consumeRequests()
{
    if (resetLearningRequest.exchange (false))
    {
        // The peak belongs to the learning pass: left standing, an earlier loud passage would
        // decide the trim of the new one.
        engine.restartLearning();
        learnedInBounce = false;
        calibrationPeak = 0.0f;
    }

    if (lockLearningRequest.exchange (false))
        engine.lockLearningNow();

    if (restartChecksRequest.exchange (false))
    {
        restartChecks();
        reportHeld = false;
    }
}

void MZ48AudioProcessor::restartChecks() noexcept
{
    engine.resetMeasurements();
    // The request is set before the wake, so the check finds it once it runs.
    afterStreamingCheck.resetRequest = true;
    afterStreamingCheck.wake();
}

bool MZ48AudioProcessor::detectOfflineStart()
{
    const bool offline = isNonRealtime();
    // True only for the first offline block after realtime ones; later blocks of the same render
    // go on with the measurements begun here.
    if (offline && !wasNonRealtime)
    {
        restartChecks();
        reportHeld = true;
        report.time = juce::Time::currentTimeMillis();
        // A learner that isn't locked yet will be learning from the render itself. The mark stays
        // until learning is reset.
        if (engine.getLearner().learnState != mz48::learnLocked)
            learnedInBounce = true;
    }

    // Updated before the chunks run: detectAutoTrim and publishAnalysis read it as the state of
    // the current block.
    wasNonRealtime = offline;
    engine.realtime = !offline;
    return offline;
}

mz48::ListenMode MZ48AudioProcessor::selectListenMode (bool offline)
{
    // An offline render always gets the normal output, whatever the editor is listening to.
    const auto mode = offline ? mz48::listenNormal : listenMode.load();
    engine.listenSelect = mode == mz48::listenLowEnd           ? mz48::selectLowEnd
                          : mode == mz48::listenDeHarshRemoval ? mz48::selectDeHarshRemoval
                                                               : mz48::selectOutput;

    // Reset only on entering the mode, so that audio from an earlier listening spell isn't heard
    // again; resetting each block would break the stream.
    if (mode == mz48::listenAfterStreaming && previousListenMode != mz48::listenAfterStreaming)
        listenRoundTrip.reset();

    previousListenMode = mode;
    return mode;
}

void MZ48AudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int offset, int count, int channels,
                                       mz48::ListenMode mode, bool offline, float dryTarget, bool mastering)
{
    float* const left = workBuffer.getWritePointer (0);
    float* const right = workBuffer.getWritePointer (1);

    // The engine works on a stereo copy, which leaves the input in buffer for the dry path. A mono
    // input feeds both sides.
    std::memcpy (left, buffer.getReadPointer (0, offset), sizeof (float) * static_cast<size_t> (count));
    std::memcpy (right, buffer.getReadPointer (channels > 1 ? 1 : 0, offset),
                 sizeof (float) * static_cast<size_t> (count));

    const float peak = std::max (largestMagnitude (left, count), largestMagnitude (right, count));
    // The lock is tested before the engine runs, so the chunk in which the learner locks still
    // counts towards the peak.
    if (engine.getLearner().learnState != mz48::learnLocked)
        calibrationPeak = std::max (calibrationPeak, peak);
    // The meter shows the input after the trim, while calibrationPeak above is taken before it, as
    // the trim is computed from the raw level.
    raiseMaximum (inputPeak, peak * dryTarget);

    engine.process (left, right, count);
    // Checked after each engine call, because the learner may lock in any chunk, not just at the
    // end of a block.
    detectAutoTrim();

    softClipper.process (left, right, count, nolq::ceilingPairFor (mastering));
    truePeakCeiling.process (left, right, count, nolq::truePeakCeilingFor (mastering));

    // The other modes play only a part of the signal, such as the low end, and measuring that
    // would falsify the report.
    if (mode == mz48::listenNormal || mode == mz48::listenAfterStreaming)
    {
        engine.measureTruePeak (left, right, count);
        // Offline blocks don't arrive at playback speed, so the check handles the samples within
        // this call instead of being fed for later.
        if (offline)
            afterStreamingCheck.processNow (left, right, count);
        else
            afterStreamingCheck.pushSamples (left, right, count);
    }

    // Writes the result into buffer, which up to here still held the cleaned input; the output
    // meters below depend on that.
    dryPath.mixDry (buffer, offset, count, channels, workBuffer);

    float outPeak = 0.0f;
    for (int c = 0; c < channels; ++c)
    {
        auto& meter = outputMeters[static_cast<size_t> (c)];
        outPeak = std::max (outPeak, meter.process (buffer.getReadPointer (c, offset), count));
    }
    raiseMaximum (outputPeak, outPeak);
}

void MZ48AudioProcessor::runListenRoundTrip (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    if (channels > 1)
    {
        listenRoundTrip.process (buffer.getWritePointer (0), buffer.getWritePointer (1), samples);
        return;
    }

    // A mono output carries the round trip of channel 0; the second channel is scratch.
    float* const scratch = workBuffer.getWritePointer (1);
    // The scratch channel holds only chunkSize samples, so a mono block goes in pieces. The work
    // buffer is free by now, as all chunks are done.
    for (int offset = 0; offset < samples; offset += chunkSize)
    {
        const int count = std::min (chunkSize, samples - offset);
        float* const mono = buffer.getWritePointer (0, offset);
        std::memcpy (scratch, mono, sizeof (float) * static_cast<size_t> (count));
        listenRoundTrip.process (mono, scratch, count);
    }
}

void MZ48AudioProcessor::detectAutoTrim()
{
    const auto state = engine.getLearner().learnState;
    // Fires once, on the step from listening to locked. A restored level sets previousLearnState
    // to locked and so never gets here as a new lock.
    if (state == mz48::learnLocked && previousLearnState == mz48::learnListening &&
        calibrationPeak > calibrationPeakMinimum)
    {
        const float peakDb =
            calibrationPeak > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (calibrationPeak)) : -100.0f;
        // Rounded to 0.1 dB. A peak of 1.0 is 0 dBFS and gives -2.0; a peak of 1.585 is about 4
        // dBFS and gives -6.0.
        const float trim = std::round ((autoTrimPeakDb - peakDb) * 10.0f) / 10.0f;
        // Stored before the trim: the timer reads the trim first, so it finds the flag that
        // belongs to it.
        pendingAutoTrimFromRender = wasNonRealtime;
        pendingAutoTrim = juce::jlimit (params::inTrim.minimum, params::inTrim.maximum, trim);
    }
    previousLearnState = state;
}

void MZ48AudioProcessor::publishAnalysis()
{
    for (size_t i = 0; i < stageActivity.size(); ++i)
        stageActivity[i] = engine.getStageActivity()[i];

    const auto& learner = engine.getLearner();
    learnState = learner.learnState;
    relearnSuggested = learner.relearnCount >= 200;
    learnedTrimDb = learner.learnedTrimDb;
    learnedSongLufs = learner.learnedLufs;
    signalPresent = learner.hearsSignal();

    // Once a render has ended, its figures stay published until a restart of the checks clears
    // reportHeld. During the render they keep updating.
    if (reportHeld.load() && !wasNonRealtime)
        return;

    auto figures = engine.getReport();
    figures.streamedPeakDb = afterStreamingCheck.streamedPeakDb.load();
    figures.streamedSeconds = afterStreamingCheck.streamedSeconds.load();
    report.storeFigures (figures);
}

void MZ48AudioProcessor::recordBlockTiming (juce::int64 startTicks, int samples)
{
    const double rate = getSampleRate();
    if (startupTrace == nullptr || samples <= 0 || rate <= 0.0)
        return;

    auto& t = *startupTrace;
    // The time the block lasts when played, in microseconds: 480 samples at 48000 Hz give 10000.
    const float budget = static_cast<float> (samples * 1000000.0 / rate);
    const float took =
        static_cast<float> (nolq::platform::ticksToMicroseconds (nolq::platform::highResolutionTicks() - startTicks));
    // How much later than one block length this call began after the previous one; the first call
    // has nothing to compare with and counts as 0.
    const float gap =
        lastCallbackTicks == 0
            ? 0.0f
            : static_cast<float> (nolq::platform::ticksToMicroseconds (startTicks - lastCallbackTicks)) - budget;

    if (took > t.maxBlockUs.load())
        t.maxBlockUs = took;
    if (gap > t.maxGapUs.load())
        t.maxGapUs = gap;
    // A block counts as late from half its budget on, so above 5000 microseconds in the example of
    // 10000.
    if (took > budget * 0.5f)
        ++t.lateBlocks;
    ++t.blockCount;
    t.audioSnapshotThread = 0;
    t.lastAudioMs = nolq::platform::highResolutionMilliseconds();
    t.blockBudgetMs = budget / 1000.0f;

    lastCallbackTicks = startTicks;
}
