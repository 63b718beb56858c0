// What the processor feeds its meters and checks: the true peak and the after-streaming check
// only in the listen modes that play the output, the check restarted with the other figures, and
// the input meter after the input trim.

#include "core/MZ48AudioProcessor.h"
#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
/** Whole measured chunks of the after-streaming check. */
constexpr int checkChunk = mz48::AfterStreamingCheck::chunkSize;

std::unique_ptr<MZ48AudioProcessor> preparedProcessor()
{
    auto processor = std::make_unique<MZ48AudioProcessor>();
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);
    return processor;
}

using Signal = std::function<float (double seconds)>;

float sineAt (double frequency, double seconds)
{
    return static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * seconds));
}

/** A 997 Hz sine of the given peak; 0 for silence. */
Signal tone (float peak)
{
    return [peak] (double t) { return peak * sineAt (997.0, t); };
}

/** A steady 440 Hz tone that a loud 3400 Hz resonance joins after a second: what every listen
    mode has something of, DE-HARSH's removal included. */
float harshMix (double t)
{
    return 0.3f * sineAt (440.0, t) + (t >= 1.0 ? 0.3f * sineAt (3400.0, t) : 0.0f);
}

/** Plays blocks of the signal on both channels. */
void play (MZ48AudioProcessor& processor, int blocks, const Signal& signal)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const float x = signal (static_cast<double> (b * block + i) / rate);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
    }
}

/** The check's thread works on its own clock: waits for it, up to a bound no working build reaches. */
bool eventually (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

bool checkHasMeasured (const MZ48AudioProcessor& processor, int samples)
{
    const auto seconds = static_cast<float> (samples / rate);
    return processor.getAfterStreamingCheck().streamedSeconds.load() >= seconds - 1.0e-4f;
}

struct ModeCase
{
    mz48::ListenMode listenMode;
    bool fed;
};

const ModeCase modeCases[] = {{mz48::listenNormal, true},
                              {mz48::listenLowEnd, false},
                              {mz48::listenDeHarshRemoval, false},
                              {mz48::listenAfterStreaming, true}};
} // namespace

TEST (ProcessorFeeds, theTruePeakAndTheAfterStreamingCheckHearOnlyModesZeroAndThree)
{
    for (const auto& c : modeCases)
    {
        SCOPED_TRACE ("listen mode " + juce::String (c.listenMode));
        auto processor = preparedProcessor();
        processor->listenMode = c.listenMode;
        play (*processor, 118, harshMix);
        play (*processor, 20, tone (0.0f)); // the chain's tail dies away still in this mode

        const auto& engine = processor->getEngine();
        if (c.fed)
        {
            EXPECT_GT (engine.getTruePeakDb(), -10.0f);
            EXPECT_EQ (processor->report.truePeakDb.load(), engine.getTruePeakDb());
        }
        else
        {
            EXPECT_EQ (engine.getTruePeakDb(), -120.0f);
            EXPECT_EQ (processor->report.truePeakDb.load(), -120.0f);
        }

        // Silence in mode 0 reaches the check after whatever this mode queued, so once the check
        // has measured as much as the silence holds, it has measured the tone if it was given it.
        processor->listenMode = mz48::listenNormal;
        const int silentBlocks = 24 * checkChunk / block;
        play (*processor, silentBlocks, tone (0.0f));
        ASSERT_TRUE (eventually ([&] { return checkHasMeasured (*processor, silentBlocks * block); }));
        const float streamedPeakDb = processor->getAfterStreamingCheck().streamedPeakDb.load();
        if (c.fed)
        {
            EXPECT_GT (streamedPeakDb, -20.0f);
        }
        else
        {
            EXPECT_LT (streamedPeakDb, -60.0f);
        }
    }
}

TEST (ProcessorFeeds, restartingTheChecksRestartsTheAfterStreamingCheck)
{
    auto processor = preparedProcessor();
    const int toneBlocks = 24 * checkChunk / block;
    play (*processor, toneBlocks, tone (0.8f));
    const auto& check = processor->getAfterStreamingCheck();
    ASSERT_TRUE (eventually ([&] { return checkHasMeasured (*processor, toneBlocks * block); }));
    ASSERT_GT (check.streamedPeakDb.load(), -6.0f);

    // Less than one chunk after the request, so nothing new can count.
    processor->restartChecksRequest = true;
    play (*processor, 1, tone (0.0f));
    EXPECT_TRUE (
        eventually ([&] { return check.streamedSeconds.load() == 0.0f && check.streamedPeakDb.load() == -120.0f; }));
    EXPECT_NEAR (processor->getEngine().getSeconds(), block / rate, 1.0e-9) << "the engine's figures restart too";

    play (*processor, 1, tone (0.0f));
    EXPECT_EQ (processor->report.streamedSeconds.load(), 0.0f);
    EXPECT_EQ (processor->report.streamedPeakDb.load(), -120.0f);
}

TEST (ProcessorFeeds, theInputMeterReadsTheInputAfterItsTrim)
{
    // A 0.5 peak read through "inTrim": 10^(trim / 20) of it, so -6 dB reads half.
    const struct
    {
        float trimDb;
        float reading;
    } cases[] = {{0.0f, 0.5f}, {-6.0f, 0.250594f}, {-12.0f, 0.125594f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("inTrim " + juce::String (c.trimDb));
        auto processor = preparedProcessor();
        auto* const inTrim = processor->parameters.getParameter (paramId::inTrim);
        inTrim->setValueNotifyingHost (inTrim->convertTo0to1 (c.trimDb));

        play (*processor, 1, [] (double) { return 0.5f; });
        EXPECT_NEAR (processor->inputPeak.exchange (0.0f), c.reading, 1.0e-5f);
    }
}
