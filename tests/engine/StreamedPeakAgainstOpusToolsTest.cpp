#include "core/MZ48AudioProcessor.h"
#include "engine/AfterStreamingCheck.h"
#include "engine/meters/TruePeakMeter.h"
#include "support/OutsideTools.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>

#include <unistd.h>

namespace
{

/** A dense, clipped stereo mix: chords, a bass line and noise, squared off at -1 dBFS so
    that a lossy codec rebuilds peaks above the clip level. */
juce::AudioBuffer<float> clippedMix (double rate, int lengthSamples)
{
    juce::AudioBuffer<float> mix (2, lengthSamples);
    juce::Random random (2024);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < lengthSamples; ++i)
    {
        const double t = i / rate;
        const double beat = 0.6 + 0.4 * std::abs (std::sin (juce::MathConstants<double>::pi * 2.0 * t));
        const double bass = 0.45 * std::sin (twoPi * (55.0 + 27.5 * std::floor (std::fmod (t, 4.0))) * t);
        const double chord =
            0.2 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.18 * t) + std::sin (twoPi * 329.63 * t));
        const double bright = 0.08 * std::sin (twoPi * 3150.0 * t);

        for (int c = 0; c < 2; ++c)
        {
            const double spread = c == 0 ? 1.0 : -1.0;
            const double sample = beat * (bass + chord + spread * bright) + 0.25 * (2.0 * random.nextDouble() - 1.0);
            mix.setSample (c, i, static_cast<float> (juce::jlimit (-0.891, 0.891, sample)));
        }
    }
    return mix;
}

void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());

    juce::WavAudioFormat wav;
    // The writer takes the stream over.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** Runs an outside tool to its end; true when it succeeded. */
bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    const juce::String output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish (60000) || process.getExitCode() != 0)
    {
        ADD_FAILURE() << command.joinIntoString (" ") << ": " << output;
        return false;
    }
    return true;
}

/** The product's true peak (BS.1770) at the rate of samples [from, to), with the history running from the start. */
float truePeak (const juce::AudioBuffer<float>& audio, double rate, int from, int to)
{
    float result = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        const float* const x = audio.getReadPointer (c);
        mz48::TruePeakMeter meter (rate);
        meter.process (x, from);
        result = std::max (result, meter.process (x + from, to - from));
    }
    return result;
}

/** A folder of the running test's own in the temporary folder, removed with everything in it.
    Test programs run side by side and share that folder, so the name carries the test and the
    process, and a folder counts as ours only if this call made it. */
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const auto* const test = ::testing::UnitTest::GetInstance()->current_test_info();
        const juce::String stem = (juce::String ("mz48-") + test->test_suite_name() + "-" + test->name() + "-" +
                                   juce::String (static_cast<juce::int64> (getpid())) + "-")
                                      .replaceCharacter ('/', '_');
        const juce::File temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        juce::Random random;
        for (int attempt = 0; attempt < 100 && !made; ++attempt)
        {
            folder = temp.getChildFile (stem + juce::String::toHexString (random.nextInt64()));
            std::error_code error;
            made = std::filesystem::create_directory (folder.getFullPathName().toStdString(), error);
        }
    }

    ~ScratchFolder()
    {
        if (made)
            folder.deleteRecursively();
    }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    juce::File folder;
    bool made = false;
};

/** The audio coded by opusenc and decoded by opusdec at the round trip's settings (96 kbit/s
    constrained VBR, complexity 5, tuned for music), through files in folder; empty where a tool
    failed. */
juce::AudioBuffer<float> throughOpusTools (const juce::AudioBuffer<float>& audio, double rate, const juce::File& folder)
{
    const juce::File source = folder.getChildFile ("source.wav");
    const juce::File coded = folder.getChildFile ("coded.opus");
    const juce::File decoded = folder.getChildFile ("decoded.wav");
    writeFloatWav (source, audio, rate);
    if (!run ({"/usr/bin/opusenc", "--quiet", "--bitrate", "96", "--cvbr", "--comp", "5", "--music",
               source.getFullPathName(), coded.getFullPathName()}))
        return {};
    if (!run ({"/usr/bin/opusdec", "--quiet", "--float", "--rate", juce::String (static_cast<int> (rate)),
               coded.getFullPathName(), decoded.getFullPathName()}))
        return {};
    return readWav (decoded);
}

float toDb (float linear)
{
    return 20.0f * std::log10 (linear);
}

struct OutsideCase
{
    double rate;
    int lengthSeconds;
    int latency;
    float toleranceDb;
};

class StreamedPeakAgainstOpusTools : public ::testing::TestWithParam<OutsideCase>
{
};

// At 48 kHz both sides run the same libopus on the same samples; at 44.1 kHz the encoders see
// the same samples too (the same resampler), and the way back differs only in its quality.
INSTANTIATE_TEST_SUITE_P (Rates, StreamedPeakAgainstOpusTools,
                          ::testing::Values (OutsideCase{48000.0, 20, 1320, 0.01f},
                                             OutsideCase{44100.0, 6, 1370, 0.3f}),
                          [] (const ::testing::TestParamInfo<OutsideCase>& outsideCase)
                          { return std::to_string (static_cast<int> (outsideCase.param.rate)); });

TEST_P (StreamedPeakAgainstOpusTools, AgreesWithOpusencAndOpusdec)
{
    const double rate = GetParam().rate;
    const int lengthSeconds = GetParam().lengthSeconds;
    const int lengthSamples = lengthSeconds * static_cast<int> (rate);
    const int settle = static_cast<int> (0.05 * rate);

    if (!testsupport::linuxToolsCanRun())
        GTEST_SKIP() << testsupport::linuxToolsMissingReason;
    if (!juce::File ("/usr/bin/opusenc").existsAsFile() || !juce::File ("/usr/bin/opusdec").existsAsFile())
        GTEST_SKIP() << "opus-tools is not installed";

    const ScratchFolder scratch;
    ASSERT_TRUE (scratch.made) << scratch.folder.getFullPathName();
    const juce::File& folder = scratch.folder;
    const juce::AudioBuffer<float> mix = clippedMix (rate, lengthSamples);
    const juce::AudioBuffer<float> reference = throughOpusTools (mix, rate, folder);
    ASSERT_EQ (reference.getNumChannels(), 2);
    ASSERT_GE (reference.getNumSamples(), lengthSamples);

    mz48::AfterStreamingCheck check;
    check.prepare (rate);
    for (int offset = 0; offset < lengthSamples; offset += 512)
        check.processNow (mix.getReadPointer (0, offset), mix.getReadPointer (1, offset),
                          std::min (512, lengthSamples - offset));

    // opusdec removes the codec's delay, so its samples line up with the input; the check
    // sees the input up to its own latency before the end, and skips the first 50 ms.
    const int seen = lengthSamples - GetParam().latency;
    const float outsideDb = toDb (truePeak (reference, rate, settle, seen));
    const float checkDb = check.streamedPeakDb.load();

    RecordProperty ("outsideDb", juce::String (outsideDb, 3).toStdString());
    RecordProperty ("checkDb", juce::String (checkDb, 3).toStdString());
    std::cout << std::setprecision (6) << "streamed true peak at " << rate << " Hz: check " << checkDb
              << " dBTP, opusenc/opusdec " << outsideDb << " dBTP, difference " << checkDb - outsideDb << " dB\n";

    EXPECT_NEAR (check.streamedSeconds.load(), static_cast<float> (lengthSeconds), 1.0e-4f);
    EXPECT_GT (checkDb, toDb (0.891f)); // the codec rebuilds peaks above the clip
    EXPECT_NEAR (checkDb, outsideDb, GetParam().toleranceDb);
}

/** The processor's own output for a hot mix, bounced offline (so the check measures inline). */
juce::AudioBuffer<float> bounceThroughProcessor (MZ48AudioProcessor& processor, double rate, int lengthSamples)
{
    constexpr int block = 512;
    juce::AudioBuffer<float> audio = clippedMix (rate, lengthSamples);
    audio.applyGain (1.6f); // 4 dB into the clip: the chain limits and soft-clips it hard

    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    processor.setNonRealtime (true);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int offset = 0; offset < lengthSamples; offset += block)
    {
        const int n = std::min (block, lengthSamples - offset);
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, audio, c, offset, n);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            audio.copyFrom (c, offset, buffer, c, 0, n);
    }
    return audio;
}

class StreamedPeakOfTheProcessorsOutput : public ::testing::TestWithParam<double>
{
};

INSTANTIATE_TEST_SUITE_P (Rates, StreamedPeakOfTheProcessorsOutput,
                          ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                          [] (const ::testing::TestParamInfo<double>& rate)
                          { return std::to_string (static_cast<int> (rate.param)); });

// The soft clips leave plenty above 24 kHz at the high rates: a resampler that folds it into
// the coded band reads high there.
TEST_P (StreamedPeakOfTheProcessorsOutput, AgreesWithOpusencAndOpusdecOnTheSameOutput)
{
    const double rate = GetParam();
    constexpr int lengthSeconds = 8;
    const int lengthSamples = lengthSeconds * static_cast<int> (rate);

    if (!testsupport::linuxToolsCanRun())
        GTEST_SKIP() << testsupport::linuxToolsMissingReason;
    if (!juce::File ("/usr/bin/opusenc").existsAsFile() || !juce::File ("/usr/bin/opusdec").existsAsFile())
        GTEST_SKIP() << "opus-tools is not installed";

    MZ48AudioProcessor processor;
    const juce::AudioBuffer<float> output = bounceThroughProcessor (processor, rate, lengthSamples);
    const float checkDb = processor.getAfterStreamingCheck().streamedPeakDb.load();

    const ScratchFolder scratch;
    ASSERT_TRUE (scratch.made) << scratch.folder.getFullPathName();
    const juce::AudioBuffer<float> reference = throughOpusTools (output, rate, scratch.folder);
    ASSERT_EQ (reference.getNumChannels(), 2);
    ASSERT_GE (reference.getNumSamples(), lengthSamples);

    // The check counts what its round trip returned after its latency and 50 ms more.
    mz48::OpusRoundTrip trip;
    ASSERT_TRUE (trip.prepare (rate, mz48::AfterStreamingCheck::chunkSize));
    const int settle = static_cast<int> (0.05 * rate);
    const float outsideDb = toDb (truePeak (reference, rate, settle, lengthSamples - trip.getLatency()));

    RecordProperty ("outsideDb", juce::String (outsideDb, 3).toStdString());
    RecordProperty ("checkDb", juce::String (checkDb, 3).toStdString());
    std::cout << std::setprecision (4) << std::fixed << "processor output at " << rate << " Hz: check " << checkDb
              << " dBTP, opusenc/opusdec " << outsideDb << " dBTP, check minus tools " << checkDb - outsideDb
              << " dB\n";

    EXPECT_NEAR (processor.getAfterStreamingCheck().streamedSeconds.load(), static_cast<float> (lengthSeconds),
                 1.0e-3f);
    EXPECT_NEAR (checkDb, outsideDb, 0.3f);
}
} // namespace
