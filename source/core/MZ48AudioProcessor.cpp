#include "core/MZ48AudioProcessor.h"

#include "core/CeilingPair.h"
#include "core/FactoryPrograms.h"
#include "core/Parameters.h"
#include "core/Platform.h"
#include "ui/MZ48AudioProcessorEditor.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int timerIntervalMs = 125;
constexpr double rampSeconds = 0.025;

/** Raises an atomic running maximum without a lock. */
void raiseMaximum (std::atomic<float>& maximum, float value) noexcept
{
    float current = maximum.load();
    while (value > current && ! maximum.compare_exchange_weak (current, value))
    {
    }
}

/** A parameter's raw value once per block; missing or non-finite (a damaged state can
    carry "nan") reads as the fallback, which is the parameter's default. */
float rawValue (const std::atomic<float>* value, float fallback) noexcept
{
    if (value == nullptr)
        return fallback;
    const float v = value->load();
    return std::isfinite (v) ? v : fallback;
}

/** The dry path's gain for an input trim in dB; a trim at -100 dB or below is silence. */
float trimGain (float trimDb) noexcept
{
    return trimDb <= -100.0f ? 0.0f : std::pow (10.0f, trimDb / 20.0f);
}

/** Soft clip: above the knee, a tanh curve towards the asymptote. */
void softClip (float* samples, int count, float knee, float asymptote) noexcept
{
    const float range = asymptote - knee;
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float magnitude = std::abs (x);
        if (magnitude > knee)
            samples[i] = std::copysign (knee + range * std::tanh ((magnitude - knee) / range), x);
    }
}

float largestMagnitude (const float* samples, int count) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

bool isFiniteSample (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u;
}

/** Turns every sample of the first channels that keep() refuses into 0. */
template <typename Keep>
void zeroSamplesUnless (juce::AudioBuffer<float>& buffer, int channels, int samples, Keep keep)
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

MZ48AudioProcessor::MZ48AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      startupTrace (std::make_unique<nolqdiag::StartupTrace> ("MZ-48")),
      parameters (*this, nullptr, "MZ48", createParameterLayout()),
      calibrationLock (std::make_unique<juce::CriticalSection>())
{
    finishValue = parameters.getRawParameterValue (paramId::finish);
    balanceValue = parameters.getRawParameterValue (paramId::balance);
    bounceForValue = parameters.getRawParameterValue (paramId::bounceFor);
    bypassValue = parameters.getRawParameterValue (paramId::bypass);
    startTimer (timerIntervalMs);
    inTrimValue = parameters.getRawParameterValue (paramId::inTrim);
    saturateValue = parameters.getRawParameterValue (paramId::saturate);

    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (paramId::bypass));
    paramUndo = std::make_unique<nolq::ParamUndo> (*this, bypassParameter);

    // The font set is shared by every instance in the process; the first one warms it up.
    sharedFonts = std::make_shared<juce::SharedResourcePointer<mz48ui::Fonts>>();
    mz48ui::startFontWarmUp();

    trace ("processor: constructed");
}

MZ48AudioProcessor::~MZ48AudioProcessor()
{
    trace ("closing: processor destructor starts");
    paramUndo.reset();

    const double waitStart = nolq::platform::highResolutionMilliseconds();
    for (int i = 0; i < 300 && mz48ui::fontWarmUpState.load() == 1; ++i)
        nolq::platform::sleepMilliseconds (10);
    const double waited = nolq::platform::highResolutionMilliseconds() - waitStart;

    trace ("closing: font warm-up wait " + juce::String (waited, 1)
           + " ms (the rest of closing follows; 'trace end' is the last line)");

    stopTimer();
    calibrationLock.reset();
    // The remaining members go in reverse order of declaration: the check with its
    // thread, the listening round trip, buffers, oversampler, engine, fonts, parameter
    // tree, and the trace last.
}

void MZ48AudioProcessor::trace (const juce::String& line)
{
    if (startupTrace != nullptr)
        startupTrace->log (line);
}

const juce::String MZ48AudioProcessor::getName() const
{
    return "NOLQ Sorvalin";
}

void MZ48AudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    chunkSize = maximumBlockSize < 33 ? 32 : maximumBlockSize;

    engine.prepare (sampleRate, chunkSize);

    const size_t stages = sampleRate <= 60000.0 ? 2 : 1;
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, stages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    oversampler->initProcessing (static_cast<size_t> (chunkSize));
    oversampler->reset();

    const int latency = juce::roundToInt (oversampler->getLatencyInSamples()) + engine.getGuard().getLookahead();
    dryDelayLength = latency;
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    for (auto& ring : dryDelay)
        ring.assign (static_cast<size_t> (std::max (latency, 1)), 0.0f);
    dryDelayIndex = 0;

    workBuffer.setSize (2, chunkSize);
    workBuffer.clear();
    for (auto& meter : outputMeters)
        meter = mz48::TruePeakMeter (sampleRate);

    listenRoundTrip.prepare (sampleRate, chunkSize);
    afterStreamingCheck.prepare (sampleRate);

    const int rampSteps = static_cast<int> (std::floor (sampleRate * rampSeconds));
    bypassMix.reset (rampSteps);
    dryGain.reset (rampSteps);

    dryGain.setCurrentAndTargetValue (trimGain (rawValue (inTrimValue, 0.0f)));
    bypassMix.setCurrentAndTargetValue (rawValue (bypassValue, 0.0f) > 0.5f ? 1.0f : 0.0f);
}

void MZ48AudioProcessor::releaseResources() {}

double MZ48AudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool MZ48AudioProcessor::acceptsMidi() const
{
    return false;
}

bool MZ48AudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorParameter* MZ48AudioProcessor::getBypassParameter() const
{
    return bypassParameter;
}

juce::AudioProcessorEditor* MZ48AudioProcessor::createEditor()
{
    trace ("editor: creating");
    auto* editor = new MZ48AudioProcessorEditor (*this);
    trace ("editor: created");
    return editor;
}

bool MZ48AudioProcessor::hasEditor() const
{
    return true;
}

int MZ48AudioProcessor::getNumPrograms()
{
    return numFactoryPrograms;
}

int MZ48AudioProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void MZ48AudioProcessor::setCurrentProgram (int index)
{
    // Negative indices fail the unsigned test too.
    if (static_cast<unsigned int> (index) >= static_cast<unsigned int> (getNumPrograms()))
        return;

    // Re-selecting the current program must not undo what the user changed since.
    if (index == currentProgram.load())
        return;

    currentProgram = index;
    applyFactoryProgram (index);
}

const juce::String MZ48AudioProcessor::getProgramName (int index)
{
    const auto* program = factoryProgramAt (index);
    return program != nullptr ? juce::String (program->name) : juce::String();
}

void MZ48AudioProcessor::changeProgramName (int, const juce::String&) {}

void MZ48AudioProcessor::applyFactoryProgram (int index)
{
    const auto* program = factoryProgramAt (index);
    if (program == nullptr)
        return;

    setParameterWithGesture (paramId::finish, program->finish);
    setParameterWithGesture (paramId::balance, program->balance);
    setParameterWithGesture (paramId::bounceFor, static_cast<float> (program->bounceFor));
}

void MZ48AudioProcessor::setParameterWithGesture (const juce::String& parameterId, float value)
{
    auto* const parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    parameter->endChangeGesture();
}

namespace
{
/** The processor's own root attributes, in the order a load strips them. */
const char* const extraAttributes[] = { "uiWidth", "program", "stateVersion", "calTrimDb", "calSongLufs",
                                        "learnedInBounce" };
const juce::Identifier bounceReportType { "BounceReport" };

/** A float read from a state attribute, the fallback when it is absent. */
float floatAttribute (const juce::ValueTree& tree, const juce::Identifier& name, float fallback)
{
    return static_cast<float> (static_cast<double> (tree.getProperty (name, static_cast<double> (fallback))));
}

/** JUCE reads "nan" and "inf" as numbers, and a finite double can still overflow a float,
    so a non-finite value takes the fallback: a damaged file must not silence the output. */
float finiteAttribute (const juce::ValueTree& tree, const juce::Identifier& name, float fallback)
{
    const float value = floatAttribute (tree, name, fallback);
    return std::isfinite (value) ? value : fallback;
}

/** A report field with its name, the published member and its default on load. */
struct ReportField
{
    const char* name;
    std::atomic<float> MZ48AudioProcessor::PublishedReport::*member;
    float fallback;
};

using Report = MZ48AudioProcessor::PublishedReport;

/** The float fields of the saved report, in the order they follow "time". */
const ReportField reportFields[] = {
    { "seconds", &Report::seconds, 0.0f },
    { "truePeakDb", &Report::truePeakDb, -120.0f },
    { "lowCorrelation", &Report::lowCorrelation, 1.0f },
    { "lowSideDb", &Report::lowSideDb, -120.0f },
    { "harshPerMinute", &Report::harshPerMinute, 0.0f },
    { "harshHz", &Report::harshHz, 0.0f },
    { "plrDb", &Report::plrDb, 0.0f },
    { "inputPeakDb", &Report::inputPeakDb, -120.0f },
    { "guardMaxDb", &Report::guardMaxDb, 0.0f },
    { "toneSeconds", &Report::toneSeconds, 0.0f },
    { "toneLowDb", &Report::toneLowDb, 0.0f },
    { "toneLowMidDb", &Report::toneLowMidDb, 0.0f },
    { "tonePresDb", &Report::tonePresDb, 0.0f },
    { "toneAirDb", &Report::toneAirDb, 0.0f },
    { "tonePeakDb", &Report::tonePeakDb, 0.0f },
    { "tonePeakHz", &Report::tonePeakHz, 0.0f },
    { "streamedPeakDb", &Report::streamedPeakDb, -120.0f },
    { "streamedSeconds", &Report::streamedSeconds, 0.0f },
    { "heardSeconds", &Report::heardSeconds, 0.0f },
};
} // namespace

void MZ48AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    if (! state.isValid())
        return;

    state.setProperty ("stateVersion", 1, nullptr);
    state.setProperty ("uiWidth", uiWidth.load(), nullptr);
    state.setProperty ("program", currentProgram.load(), nullptr);
    if (learnState.load() == mz48::learnLocked)
    {
        state.setProperty ("calTrimDb", static_cast<double> (learnedTrimDb.load()), nullptr);
        state.setProperty ("calSongLufs", static_cast<double> (learnedSongLufs.load()), nullptr);
    }
    state.setProperty ("learnedInBounce", learnedInBounce.load(), nullptr);

    if (reportHeld.load())
    {
        juce::ValueTree held (bounceReportType);
        held.setProperty ("time", report.time.load(), nullptr);
        for (const auto& field : reportFields)
            held.setProperty (field.name, static_cast<double> ((report.*field.member).load()), nullptr);
        state.appendChild (held, nullptr);
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MZ48AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    // Compared without regard to case, as the framework's tag test does (without its debug assertion).
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    if (paramUndo != nullptr)
        paramUndo->invalidateHistory();

    // Nor may a trim found before the load overwrite the "inTrim" it brings.
    pendingAutoTrim = 1.0f;

    auto tree = juce::ValueTree::fromXml (*xml);

    uiWidth = static_cast<int> (tree.getProperty ("uiWidth", 0));
    currentProgram = juce::jlimit (0, getNumPrograms() - 1, static_cast<int> (tree.getProperty ("program", 0)));

    if (tree.hasProperty ("calTrimDb"))
    {
        // A non-finite trim counts as no calibration at all.
        const float trimDb = floatAttribute (tree, "calTrimDb", 0.0f);
        if (std::isfinite (trimDb))
        {
            const float songLufs = finiteAttribute (tree, "calSongLufs", -18.0f);
            const juce::ScopedLock entered (*calibrationLock);
            restoredCalibration.trimDb = trimDb;
            restoredCalibration.songLufs = songLufs;
            restoredCalibration.pending = true;
            learnState = mz48::learnLocked;
            learnedTrimDb = trimDb;
            learnedSongLufs = songLufs;
        }
    }

    learnedInBounce = static_cast<bool> (tree.getProperty ("learnedInBounce", false));

    auto held = tree.getChildWithName (bounceReportType);
    if (held.isValid())
    {
        // Raised first: while a report is held the audio thread leaves the values alone.
        reportHeld = true;
        report.time = static_cast<juce::int64> (held.getProperty ("time", 0));
        for (const auto& field : reportFields)
            report.*field.member = finiteAttribute (held, field.name, field.fallback);
        // Reports saved before the heard time was kept counted every second as heard.
        if (! held.hasProperty ("heardSeconds"))
            report.heardSeconds = report.seconds.load();
    }

    for (const auto* name : extraAttributes)
        tree.removeProperty (name, nullptr);
    if (held.isValid())
        tree.removeChild (held, nullptr);

    replaceNonFiniteValuesByDefaults (tree);
    parameters.replaceState (tree);
}

void MZ48AudioProcessor::replaceNonFiniteValuesByDefaults (juce::ValueTree& tree)
{
    // The framework would adopt "nan" or "inf" (or a double beyond a float) as it stands:
    // the host would show it and every later save would write it again.
    static const juce::Identifier parameterType{"PARAM"}, idName{"id"}, valueName{"value"};
    for (auto child : tree)
    {
        if (!child.hasType (parameterType) || !child.hasProperty (valueName))
            continue;
        auto* const parameter = parameters.getParameter (child.getProperty (idName).toString());
        const auto value = static_cast<float> (static_cast<double> (child.getProperty (valueName)));
        if (parameter != nullptr && !std::isfinite (value))
            child.setProperty (valueName, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
    }
}

bool MZ48AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    return input == layouts.getMainOutputChannelSet()
           && (input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo());
}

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
    const int ch = std::min ({ getTotalNumInputChannels(), buffer.getNumChannels(), 2 });

    if (ch >= 1 && n >= 1 && oversampler != nullptr)
    {
        applyRestoredCalibration();
        consumeRequests();
        const bool offline = detectOfflineStart();
        const int mode = selectListenMode (offline);

        engine.finish = juce::jlimit (0.0f, 10.0f, rawValue (finishValue, 5.0f));
        const float trimDb = rawValue (inTrimValue, 0.0f);
        engine.inGainTarget = std::pow (10.0f, juce::jlimit (-24.0f, 6.0f, trimDb) / 20.0f);
        const float dryTarget = trimGain (trimDb);
        dryGain.setTargetValue (dryTarget);
        engine.balance = juce::jlimit (-5.0f, 5.0f, rawValue (balanceValue, 0.0f));
        engine.saturate = rawValue (saturateValue, 0.0f) > 0.5f;
        const bool mastering = rawValue (bounceForValue, 0.0f) > 0.5f;
        engine.bounceFor = mastering ? 1 : 0;
        const bool bypassed = rawValue (bypassValue, 0.0f) > 0.5f || compareOn.load();
        bypassMix.setTargetValue (bypassed ? 1.0f : 0.0f);
        const auto ceiling = nolq::ceilingPairFor (mastering);

        // A non-finite input sample would stay in every recursive filter until the next
        // prepareToPlay, and so would a finite one huge enough to overflow a square there,
        // so the input is cleaned first, for the dry path as well.
        scrubInput (buffer, ch, n);

        for (int offset = 0; offset < n; offset += chunkSize)
            processChunk (buffer, offset, std::min (n - offset, chunkSize), ch, mode, offline, dryTarget,
                          ceiling);

        if (mode == 3)
            runListenRoundTrip (buffer, ch, n);

        for (int c = ch; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, n);

        scrubNonFinite (buffer, ch, n);
        publishAnalysis();
    }

    recordBlockTiming (startTicks, n);
}

void MZ48AudioProcessor::applyRestoredCalibration()
{
    const juce::ScopedTryLock lock (*calibrationLock);
    if (lock.isLocked() && restoredCalibration.pending)
    {
        engine.lockLearnedLevel (restoredCalibration.trimDb, restoredCalibration.songLufs);
        restoredCalibration.pending = false;
        // A level from a saved state is no new lock: the trim saved with it stands.
        previousLearnState = mz48::learnLocked;
    }
}

void MZ48AudioProcessor::consumeRequests()
{
    if (resetLearningRequest.exchange (false))
    {
        engine.restartLearning();
        learnedInBounce = false;
        calibrationPeak = 0.0f;
    }

    if (lockLearningRequest.exchange (false))
        engine.lockLearningNow();

    if (restartChecksRequest.exchange (false))
    {
        engine.resetMeasurements();
        afterStreamingCheck.resetRequest = true;
        afterStreamingCheck.wake();
        reportHeld = false;
    }
}

bool MZ48AudioProcessor::detectOfflineStart()
{
    const bool offline = isNonRealtime();
    if (offline && ! wasNonRealtime)
    {
        engine.resetMeasurements();
        afterStreamingCheck.resetRequest = true;
        afterStreamingCheck.wake();
        reportHeld = true;
        report.time = juce::Time::currentTimeMillis();
        if (engine.getLearner().learnState != mz48::learnLocked)
            learnedInBounce = true;
    }

    wasNonRealtime = offline;
    engine.realtime = ! offline;
    return offline;
}

int MZ48AudioProcessor::selectListenMode (bool offline)
{
    const int mode = offline ? 0 : listenMode.load();
    engine.listenSelect = mode == 1 ? 2 : (mode == 2 ? 1 : 0);

    if (mode == 3 && previousListenMode != 3)
        listenRoundTrip.reset();

    previousListenMode = mode;
    return mode;
}

void MZ48AudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int offset, int count, int channels,
                                       int mode, bool offline, float dryTarget, nolq::CeilingPair ceiling)
{
    float* const left = workBuffer.getWritePointer (0);
    float* const right = workBuffer.getWritePointer (1);

    std::memcpy (left, buffer.getReadPointer (0, offset), sizeof (float) * static_cast<size_t> (count));
    std::memcpy (right, buffer.getReadPointer (channels > 1 ? 1 : 0, offset),
                 sizeof (float) * static_cast<size_t> (count));

    const float peak = std::max (largestMagnitude (left, count), largestMagnitude (right, count));
    if (engine.getLearner().learnState != mz48::learnLocked)
        calibrationPeak = std::max (calibrationPeak, peak);
    raiseMaximum (inputPeak, peak * dryTarget);

    engine.process (left, right, count);
    detectAutoTrim();

    float* work[] = { left, right };
    juce::dsp::AudioBlock<float> block (work, 2, static_cast<size_t> (count));
    auto upsampled = oversampler->processSamplesUp (block);
    const float overKnee = 0.966f * ceiling.knee;
    const float overCeiling = 0.966f * ceiling.ceiling;
    for (size_t c = 0; c < upsampled.getNumChannels(); ++c)
        softClip (upsampled.getChannelPointer (c), static_cast<int> (upsampled.getNumSamples()), overKnee,
                  overCeiling);
    oversampler->processSamplesDown (block);

    const float baseKnee = 0.983f * ceiling.ceiling;
    softClip (left, count, baseKnee, ceiling.ceiling);
    softClip (right, count, baseKnee, ceiling.ceiling);

    if (mode == 0 || mode == 3)
    {
        engine.measureTruePeak (left, right, count);
        if (offline)
            afterStreamingCheck.processNow (left, right, count);
        else
            afterStreamingCheck.pushSamples (left, right, count);
    }

    mixDry (buffer, offset, count, channels);

    float outPeak = 0.0f;
    for (int c = 0; c < channels; ++c)
    {
        auto& meter = outputMeters[static_cast<size_t> (c)];
        outPeak = std::max (outPeak, meter.process (buffer.getReadPointer (c, offset), count));
    }
    raiseMaximum (outputPeak, outPeak);
}

void MZ48AudioProcessor::mixDry (juce::AudioBuffer<float>& buffer, int offset, int count, int channels)
{
    const float* const work[] = { workBuffer.getReadPointer (0), workBuffer.getReadPointer (1) };
    float* out[2] = { buffer.getWritePointer (0, offset), channels > 1 ? buffer.getWritePointer (1, offset) : nullptr };

    for (int i = 0; i < count; ++i)
    {
        const float mix = bypassMix.getNextValue();
        const float gain = dryGain.getNextValue();

        for (int c = 0; c < channels; ++c)
        {
            float dry = out[c][i];
            if (dryDelayLength > 0)
            {
                auto& ring = dryDelay[static_cast<size_t> (c)];
                const float delayed = ring[static_cast<size_t> (dryDelayIndex)];
                ring[static_cast<size_t> (dryDelayIndex)] = dry;
                dry = delayed;
            }

            const float wet = work[c][i];
            out[c][i] = wet + mix * (gain * dry - wet);
        }

        if (dryDelayLength > 0 && ++dryDelayIndex >= dryDelayLength)
            dryDelayIndex = 0;
    }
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
    const int state = engine.getLearner().learnState;
    if (state == mz48::learnLocked && previousLearnState == mz48::learnListening && calibrationPeak > 0.0001f)
    {
        const float peakDb = calibrationPeak > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (calibrationPeak))
                                                    : -100.0f;
        const float trim = std::round ((-2.0f - peakDb) * 10.0f) / 10.0f;
        pendingAutoTrim = juce::jlimit (-12.0f, 0.0f, trim);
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
    signalPresent = learner.shortTermLufs > -60.0f;

    if (reportHeld.load() && ! wasNonRealtime)
        return;

    const auto figures = engine.getReport();
    report.seconds = figures.seconds;
    report.heardSeconds = figures.heardSeconds;
    report.truePeakDb = figures.truePeakDb;
    report.lowCorrelation = figures.lowCorrelation;
    report.lowSideDb = figures.lowSideDb;
    report.harshPerMinute = figures.harshPerMinute;
    report.harshHz = figures.harshHz;
    report.plrDb = figures.plrDb;
    report.inputPeakDb = figures.inputPeakDb;
    report.guardMaxDb = figures.guardMaxDb;
    report.toneSeconds = figures.toneSeconds;
    report.toneLowDb = figures.toneLowDb;
    report.toneLowMidDb = figures.toneLowMidDb;
    report.tonePresDb = figures.tonePresDb;
    report.toneAirDb = figures.toneAirDb;
    report.tonePeakDb = figures.tonePeakDb;
    report.tonePeakHz = figures.tonePeakHz;
    report.streamedPeakDb = afterStreamingCheck.streamedPeakDb.load();
    report.streamedSeconds = afterStreamingCheck.streamedSeconds.load();
}

void MZ48AudioProcessor::timerCallback()
{
    const float trim = pendingAutoTrim.exchange (1.0f);
    if (trim > 0.0f)
        return;

    auto* const parameter = parameters.getParameter (paramId::inTrim);
    if (parameter == nullptr)
        return;

    const auto& range = parameters.getParameterRange (paramId::inTrim);
    const float current = range.convertFrom0to1 (parameter->getValue());
    if (std::abs (current - trim) > 0.05f)
    {
        setParameterWithGesture (paramId::inTrim, trim);
        restartChecksRequest = true;
    }
    appliedAutoTrim = trim;
}

void MZ48AudioProcessor::recordBlockTiming (juce::int64 startTicks, int samples)
{
    const double rate = getSampleRate();
    if (startupTrace == nullptr || samples <= 0 || rate <= 0.0)
        return;

    auto& t = *startupTrace;
    const float budget = static_cast<float> (samples * 1000000.0 / rate);
    const float took = static_cast<float> (
        nolq::platform::ticksToMicroseconds (nolq::platform::highResolutionTicks() - startTicks));
    const float gap = lastCallbackTicks == 0
                          ? 0.0f
                          : static_cast<float> (nolq::platform::ticksToMicroseconds (startTicks - lastCallbackTicks))
                                - budget;

    if (took > t.maxBlockUs.load())
        t.maxBlockUs = took;
    if (gap > t.maxGapUs.load())
        t.maxGapUs = gap;
    if (took > budget * 0.5f)
        ++t.lateBlocks;
    ++t.blockCount;
    t.audioSnapshotThread = 0;
    t.lastAudioMs = nolq::platform::highResolutionMilliseconds();
    t.blockBudgetMs = budget / 1000.0f;

    lastCallbackTicks = startTicks;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MZ48AudioProcessor();
}
