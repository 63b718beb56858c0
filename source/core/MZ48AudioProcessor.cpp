/*
 * Builds the plug-in around its parameter tree and connects it to the host: programs, saved state,
 * bus layouts, latency and closing. prepareToPlay sizes every stage of the audio path and must run
 * before blocks are processed. Automatic trims arrive the other way: the audio thread leaves a
 * value in pendingAutoTrim, and timerCallback writes it to the "In" parameter. Factory programs
 * and automatic trims both go through setParameterWithGesture, so the host and the undo history
 * see them as ordinary edits.
 */
#include "core/MZ48AudioProcessor.h"

#include "core/CeilingPair.h"
#include "core/FactoryPrograms.h"
#include "core/Parameters.h"
#include "core/Platform.h"
#include "ui/MZ48AudioProcessorEditor.h"

#include <cmath>

namespace
{
constexpr int timerIntervalMs = 125;
} // namespace

MZ48AudioProcessor::MZ48AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      startupTrace (std::make_unique<nolqdiag::StartupTrace> ("MZ-48")),
      parameters (*this, nullptr, "MZ48", createParameterLayout()), stateBlock (*this)
{
    // These pointers are looked up once, so the audio thread reads plain atomics and never
    // searches the tree by name. An unknown id gives null, which readRawValue turns into the
    // default.
    finishValue = parameters.getRawParameterValue (paramId::finish);
    balanceValue = parameters.getRawParameterValue (paramId::balance);
    bounceForValue = parameters.getRawParameterValue (paramId::bounceFor);
    bypassValue = parameters.getRawParameterValue (paramId::bypass);
    startTimer (timerIntervalMs);
    inTrimValue = parameters.getRawParameterValue (paramId::inTrim);
    saturateValue = parameters.getRawParameterValue (paramId::saturate);

    // The cast gives null if the parameter is of another type; ParamUndo then excludes nothing and
    // the host is offered no bypass parameter.
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (paramId::bypass));
    // ParamUndo walks the processor's parameter list as it is built, so the tree has to be
    // complete by now.
    paramUndo = std::make_unique<nolq::ParamUndo> (*this, bypassParameter);

    // The font set is shared by every instance in the process; the first one warms it up.
    sharedFonts = std::make_shared<juce::SharedResourcePointer<mz48ui::Fonts>>();
    mz48ui::startFontWarmUp();

    trace ("processor: constructed");
}

MZ48AudioProcessor::~MZ48AudioProcessor()
{
    trace ("closing: processor destructor starts");
    // Undo detaches its listeners here, while the parameters still exist; from now on
    // getParamUndo() returns null.
    paramUndo.reset();

    const double waitStart = nolq::platform::highResolutionMilliseconds();
    // Waits only while the state reads 1, and for at most 300 sleeps of 10 ms, about 3 s, so that
    // closing can't hang on the fonts.
    for (int i = 0; i < 300 && mz48ui::fontWarmUpState.load() == 1; ++i)
        nolq::platform::sleepMilliseconds (10);
    const double waited = nolq::platform::highResolutionMilliseconds() - waitStart;

    trace ("closing: font warm-up wait " + juce::String (waited, 1) +
           " ms (the rest of closing follows; 'trace end' is the last line)");

    // The Timer base outlives the members, so a callback after this body could reach a destroyed
    // parameter tree.
    stopTimer();
    stateBlock.destroyCalibrationLock();
    // The remaining members go in reverse order of declaration: the check with its
    // thread, the listening round trip, dry path, buffers, oversampler, engine, fonts, parameter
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
    // Never below 32: a host block of 16 gives 32, one of 512 stays 512. Larger blocks than
    // announced are cut into chunks of this size by processBlock.
    chunkSize = maximumBlockSize < 33 ? 32 : maximumBlockSize;

    engine.prepare (sampleRate, chunkSize);

    softClipper.prepare (sampleRate, chunkSize);
    truePeakCeiling.prepare (sampleRate);

    // The stages run in series, so their delays add up. The dry path gets the same total, which
    // keeps it aligned with the processed signal.
    const int latency =
        softClipper.getLatencyInSamples() + engine.getGuard().getLookahead() + truePeakCeiling.getLatencyInSamples();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
    dryPath.prepareDelay (latency);

    workBuffer.setSize (2, chunkSize);
    workBuffer.clear();
    for (auto& meter : outputMeters)
        meter = mz48::TruePeakMeter (sampleRate);

    listenRoundTrip.prepare (sampleRate, chunkSize);
    afterStreamingCheck.prepare (sampleRate);

    // The ramps are prepared with the trim and bypass now in force, not with the defaults.
    dryPath.prepareRamps (sampleRate, nolq::DryPath::trimGain (readRawValue (inTrimValue, params::inTrim.defaultValue)),
                          ParameterDefinition::isOn (readRawValue (bypassValue, params::bypass.defaultValue)));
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
    // The values follow through three separate gestures; currentProgram already holds the new
    // index when the host hears of them.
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

    // Only these three parameters belong to a program; trim, saturate and bypass keep what the
    // user set.
    setParameterWithGesture (paramId::finish, program->finish);
    setParameterWithGesture (paramId::balance, program->balance);
    setParameterWithGesture (paramId::bounceFor, static_cast<float> (program->bounceFor));
}

void MZ48AudioProcessor::setParameterWithGesture (const juce::String& parameterId, float value)
{
    auto* const parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    // The value is in the parameter's own units: it is snapped there first and then normalised,
    // since the host call expects 0 to 1.
    const auto& range = parameter->getNormalisableRange();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    parameter->endChangeGesture();
}

void MZ48AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    stateBlock.write (destData);
}

void MZ48AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    stateBlock.read (data, sizeInBytes);
}

float MZ48AudioProcessor::readRawValue (const std::atomic<float>* value, float fallback) noexcept
{
    if (value == nullptr)
        return fallback;
    const float v = value->load();
    return std::isfinite (v) ? v : fallback;
}

bool MZ48AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono to mono or stereo to stereo only; a mono input with a stereo output is refused.
    const auto input = layouts.getMainInputChannelSet();
    return input == layouts.getMainOutputChannelSet() &&
           (input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo());
}

void MZ48AudioProcessor::timerCallback()
{
    // A bounce keeps one level from its first sample to its last: a level learned while it
    // runs moves "In" once it has ended (the host's message thread runs during an export).
    if (isNonRealtime())
        return;

    // Taking the value and marking it as taken is one step, so a trim stored by the audio thread
    // in between isn't lost. Anything above 0 means nothing is pending, while 0.0 dB is a real
    // trim.
    const float trim = pendingAutoTrim.exchange (1.0f);
    if (trim > 0.0f)
        return;
    // Read after the trim, because detectAutoTrim stores this flag before it.
    const bool fromRender = pendingAutoTrimFromRender.load();

    auto* const parameter = parameters.getParameter (paramId::inTrim);
    if (parameter == nullptr)
        return;

    const auto& range = parameters.getParameterRange (paramId::inTrim);
    const float current = range.convertFrom0to1 (parameter->getValue());
    // A difference up to 0.05 dB counts as already set: -1.98 against -2.0 causes no gesture and
    // no undo step.
    if (std::abs (current - trim) > 0.05f)
    {
        setParameterWithGesture (paramId::inTrim, trim);
        // The rendered report holds what the bounce really was; live checks restart.
        if (!fromRender)
            restartChecksRequest = true;
    }
    // Recorded even when the parameter was close enough to stay untouched.
    appliedAutoTrim = trim;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MZ48AudioProcessor();
}
