#pragma once

#include "core/CeilingPair.h"
#include "core/ParamUndo.h"
#include "core/StartupTrace.h"
#include "engine/AfterStreamingCheck.h"
#include "engine/Engine.h"
#include "engine/OpusRoundTrip.h"
#include "engine/meters/TruePeakMeter.h"
#include "ui/Fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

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

    std::unique_ptr<nolqdiag::StartupTrace> startupTrace;
    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<nolq::ParamUndo> paramUndo;
    std::shared_ptr<juce::SharedResourcePointer<mz48ui::Fonts>> sharedFonts;
    juce::int64 lastCallbackTicks = 0;

    // Published for the editor: written by the audio thread and the timer.
    std::atomic<int> uiWidth { 0 };
    std::array<std::atomic<float>, 5> stageActivity {};
    std::atomic<int> learnState { 0 };
    std::atomic<bool> relearnSuggested { false };
    std::atomic<bool> learnedInBounce { false };
    std::atomic<float> learnedTrimDb { 0.0f };
    std::atomic<float> learnedSongLufs { -18.0f };

    /** The bounce report as published; frozen while a rendered report is held. */
    struct PublishedReport
    {
        std::atomic<float> seconds { 0.0f };
        /** Seconds of those with signal (short-term loudness above -60 LUFS): what the checks
            count as heard. */
        std::atomic<float> heardSeconds { 0.0f };
        std::atomic<float> truePeakDb { -120.0f };
        std::atomic<float> lowCorrelation { 1.0f };
        std::atomic<float> lowSideDb { -120.0f };
        std::atomic<float> harshPerMinute { 0.0f };
        std::atomic<float> harshHz { 0.0f };
        std::atomic<float> plrDb { 0.0f };
        std::atomic<float> inputPeakDb { -120.0f };
        std::atomic<float> guardMaxDb { 0.0f };
        std::atomic<float> toneSeconds { 0.0f };
        std::atomic<float> toneLowDb { 0.0f };
        std::atomic<float> toneLowMidDb { 0.0f };
        std::atomic<float> tonePresDb { 0.0f };
        std::atomic<float> toneAirDb { 0.0f };
        std::atomic<float> tonePeakDb { 0.0f };
        std::atomic<float> tonePeakHz { 0.0f };
        std::atomic<juce::int64> time { 0 };
        std::atomic<float> streamedPeakDb { -120.0f };
        std::atomic<float> streamedSeconds { 0.0f };
    };

    PublishedReport report;
    std::atomic<bool> reportHeld { false };
    std::atomic<bool> signalPresent { false };
    /** Linear running maxima; the editor takes them by exchanging with 0. The output's is its
        true peak, as the OUT meter's readout is in dBTP. */
    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputPeak { 0.0f };

    std::atomic<float>* finishValue = nullptr;
    std::atomic<float>* balanceValue = nullptr;
    std::atomic<float>* bounceForValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* inTrimValue = nullptr;
    std::atomic<float>* saturateValue = nullptr;
    juce::AudioParameterBool* bypassParameter = nullptr;

    mz48::Engine engine;
    int chunkSize = 512;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int dryDelayLength = 0;
    juce::AudioBuffer<float> workBuffer;
    /** True-peak meters of the output the host gets, per channel, for outputPeak. */
    std::array<mz48::TruePeakMeter, 2> outputMeters;
    std::array<std::vector<float>, 2> dryDelay;
    int dryDelayIndex = 0;
    /** 0 = processed output, 1 = dry input. */
    juce::SmoothedValue<float> bypassMix;
    /** Linear gain of the dry path. */
    juce::SmoothedValue<float> dryGain;
    mz48::OpusRoundTrip listenRoundTrip;
    mz48::AfterStreamingCheck afterStreamingCheck;

    // Requests from the editor, consumed by the audio thread.
    std::atomic<int> listenMode { 0 };
    int previousListenMode = 0;
    std::atomic<bool> resetLearningRequest { false };
    std::atomic<bool> lockLearningRequest { false };
    std::atomic<bool> restartChecksRequest { false };
    /** dB; 1.0 means nothing pending. */
    std::atomic<float> pendingAutoTrim { 1.0f };
    float calibrationPeak = 0.0f;
    int previousLearnState = 0;
    /** dB; 1.0 until the first automatic trim. */
    std::atomic<float> appliedAutoTrim { 1.0f };
    std::atomic<bool> compareOn { false };
    bool wasNonRealtime = false;

    /** A learned level restored from state, waiting for the audio thread. */
    struct RestoredCalibration
    {
        bool pending = false;
        float trimDb = 0.0f;
        float songLufs = -18.0f;
    };

    RestoredCalibration restoredCalibration;
    std::unique_ptr<juce::CriticalSection> calibrationLock;
    std::atomic<int> currentProgram { 0 };

private:
    void timerCallback() override;
    /** Writes the values of factory program index (0 or below: "Default"; above 7: nothing). */
    void applyFactoryProgram (int index);
    /** Writes one parameter, snapped to its range, as one change gesture the host sees. */
    void setParameterWithGesture (const juce::String& parameterId, float value);
    /** Gives every "PARAM" child of a loaded state whose value is not a finite float the
        parameter's default. */
    void replaceNonFiniteValuesByDefaults (juce::ValueTree& tree);
    void applyRestoredCalibration();
    void consumeRequests();
    bool detectOfflineStart();
    int selectListenMode (bool offline);
    void processChunk (juce::AudioBuffer<float>& buffer, int offset, int count, int channels, int mode,
                       bool offline, float dryTarget, nolq::CeilingPair ceiling);
    void detectAutoTrim();
    void mixDry (juce::AudioBuffer<float>& buffer, int offset, int count, int channels);
    void runListenRoundTrip (juce::AudioBuffer<float>& buffer, int channels, int samples);
    void publishAnalysis();
    void recordBlockTiming (juce::int64 startTicks, int samples);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MZ48AudioProcessor)
};
