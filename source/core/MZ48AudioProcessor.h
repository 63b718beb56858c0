#pragma once

#include "core/CeilingPair.h"
#include "core/DryPath.h"
#include "core/ParamUndo.h"
#include "core/PublishedReport.h"
#include "core/SoftClipper.h"
#include "core/StartupTrace.h"
#include "core/StateBlock.h"
#include "core/TruePeakCeiling.h"
#include "engine/AfterStreamingCheck.h"
#include "engine/Engine.h"
#include "engine/OpusRoundTrip.h"
#include "engine/meters/TruePeakMeter.h"
#include "ui/Fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/** The plug-in: parameters, programs, state, and the audio path around the engine. */
class MZ48AudioProcessor : public juce::AudioProcessor, public juce::Timer
{
public:
    MZ48AudioProcessor();
    ~MZ48AudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Writes a line to the diagnostic trace. */
    void trace (const juce::String& line);

    /** Turns every infinite or NaN sample of the first channels into 0. */
    static void scrubNonFinite (juce::AudioBuffer<float>& buffer, int channels, int samples);

    /** Cleans the input before it reaches the engine and the dry path: every infinite or NaN
        sample and every sample beyond +-inputBound becomes 0. */
    static void scrubInput (juce::AudioBuffer<float>& buffer, int channels, int samples);

    /** +120 dBFS: far above anything a mix holds, far below what would overflow a square
        in the engine's single-precision filters. */
    static constexpr float inputBound = 1.0e6f;

    /** What a test may look at of the audio path; the test peer plants state. */
    const mz48::Engine& getEngine() const noexcept { return engine; }
    const nolq::SoftClipper& getSoftClipper() const noexcept { return softClipper; }
    const nolq::DryPath& getDryPath() const noexcept { return dryPath; }
    const mz48::AfterStreamingCheck& getAfterStreamingCheck() const noexcept { return afterStreamingCheck; }
    const nolq::StateBlock& getStateBlock() const noexcept { return stateBlock; }
    const juce::AudioBuffer<float>& getWorkBuffer() const noexcept { return workBuffer; }
    int getChunkSize() const noexcept { return chunkSize; }
    const nolqdiag::StartupTrace* getStartupTrace() const noexcept { return startupTrace.get(); }
    /** The process-wide font set this processor keeps alive. */
    const mz48ui::Fonts& getSharedFonts() const noexcept { return sharedFonts->get(); }

    /** The undo history of parameter gestures, for the editor's keys; null once closing has begun. */
    nolq::ParamUndo* getParamUndo() const noexcept { return paramUndo.get(); }

    /** The bounce report as published; frozen while a rendered report is held. */
    using PublishedReport = nolq::PublishedReport;

    // Members in the order they are built; they go in reverse. Public ones are what the editor
    // reads and requests.
private:
    std::unique_ptr<nolqdiag::StartupTrace> startupTrace;

public:
    juce::AudioProcessorValueTreeState parameters;

private:
    std::unique_ptr<nolq::ParamUndo> paramUndo;
    std::shared_ptr<juce::SharedResourcePointer<mz48ui::Fonts>> sharedFonts;
    juce::int64 lastCallbackTicks = 0;

public:
    // Published for the editor: written by the audio thread and the timer.
    std::atomic<int> uiWidth{0};
    std::array<std::atomic<float>, 5> stageActivity{};
    std::atomic<mz48::LearnState> learnState{mz48::learnWaiting};
    std::atomic<bool> relearnSuggested{false};
    std::atomic<bool> learnedInBounce{false};
    std::atomic<float> learnedTrimDb{0.0f};
    std::atomic<float> learnedSongLufs{mz48::LevelLearner::targetLufs};
    PublishedReport report;
    std::atomic<bool> reportHeld{false};
    std::atomic<bool> signalPresent{false};
    /** Linear running maxima; the editor takes them by exchanging with 0. The output's is its
        true peak, as the OUT meter's readout is in dBTP. */
    std::atomic<float> inputPeak{0.0f};
    std::atomic<float> outputPeak{0.0f};

private:
    std::atomic<float>* finishValue = nullptr;
    std::atomic<float>* balanceValue = nullptr;
    std::atomic<float>* bounceForValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* inTrimValue = nullptr;
    std::atomic<float>* saturateValue = nullptr;
    juce::AudioParameterBool* bypassParameter = nullptr;

    mz48::Engine engine;
    int chunkSize = 512;
    nolq::SoftClipper softClipper;
    nolq::TruePeakCeiling truePeakCeiling;
    juce::AudioBuffer<float> workBuffer;
    /** True-peak meters of the output the host gets, per channel, for outputPeak. */
    std::array<mz48::TruePeakMeter, 2> outputMeters;
    nolq::DryPath dryPath;
    mz48::OpusRoundTrip listenRoundTrip;
    mz48::AfterStreamingCheck afterStreamingCheck;

public:
    // Requests from the editor, consumed by the audio thread.
    std::atomic<mz48::ListenMode> listenMode{mz48::listenNormal};

private:
    mz48::ListenMode previousListenMode = mz48::listenNormal;

public:
    std::atomic<bool> resetLearningRequest{false};
    std::atomic<bool> lockLearningRequest{false};
    std::atomic<bool> restartChecksRequest{false};
    /** dB; 1.0 means nothing pending. */
    std::atomic<float> pendingAutoTrim{1.0f};

private:
    /** Whether the pending trim was found during an offline render: the render's report then
        stands when the trim is taken. */
    std::atomic<bool> pendingAutoTrimFromRender{false};
    float calibrationPeak = 0.0f;
    mz48::LearnState previousLearnState = mz48::learnWaiting;

public:
    /** dB; 1.0 until the first automatic trim. */
    std::atomic<float> appliedAutoTrim{1.0f};
    std::atomic<bool> compareOn{false};

private:
    bool wasNonRealtime = false;
    /** Holds the restored calibration and its lock. */
    nolq::StateBlock stateBlock;

public:
    std::atomic<int> currentProgram{0};

private:
    void timerCallback() override;
    /** A parameter's raw value once per block; missing or non-finite (a damaged state can
        carry "nan") reads as the fallback, which is the parameter's default. */
    static float readRawValue (const std::atomic<float>* value, float fallback) noexcept;
    /** Writes the values of factory program index (0 or below: "Default"; above 7: nothing). */
    void applyFactoryProgram (int index);
    /** Writes one parameter, snapped to its range, as one change gesture the host sees. */
    void setParameterWithGesture (const juce::String& parameterId, float value);
    void applyRestoredCalibration();
    void consumeRequests();
    /** Starts every measurement of the checks over, the after-streaming check included. */
    void restartChecks() noexcept;
    bool detectOfflineStart();
    mz48::ListenMode selectListenMode (bool offline);
    void processChunk (juce::AudioBuffer<float>& buffer, int offset, int count, int channels, mz48::ListenMode mode,
                       bool offline, float dryTarget, bool mastering);
    void detectAutoTrim();
    void runListenRoundTrip (juce::AudioBuffer<float>& buffer, int channels, int samples);
    void publishAnalysis();
    void recordBlockTiming (juce::int64 startTicks, int samples);

    friend struct MZ48AudioProcessorTestPeer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MZ48AudioProcessor)
};
