/*
 * Drives a processor by hand and checks the values it publishes against its engine and against
 * figures worked out in advance. run() feeds a generated signal through processBlock, runTimer()
 * stands in for the message thread, and the tests then read the atomics. Learning and check
 * requests are flags that a test sets first and a following run() lets the audio side act on, so
 * the order of flag, blocks, tick and read matters. The sample position carries on from one run to
 * the next, which keeps signals continuous but lets a peak at a fixed sample occur only once.
 */
#include "core/MZ48AudioProcessor.h"
#include "core/Parameters.h"
#include "support/MessagePump.h"
#include "support/ProcessorTestPeer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

/** Counts the change gestures a host would be told about. */
struct GestureListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begun;
        lastIndex = index;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }

    int begun = 0, ended = 0, lastIndex = -1;
};

// Holds one prepared processor and its listener for each test. The listener is declared after the
// processor and so is destroyed first, which is why TearDown() must detach it while both still
// exist.
class PublishedValuesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // prepareToPlay() called directly does not record the rate and block size in the JUCE base
        // class, so they are set first, as a host wrapper would.
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        processor->addListener (&gestures);
    }

    void TearDown() override { processor->removeListener (&gestures); }

    using Generator = std::function<float (long i, int channel)>;

    /** Runs `seconds` of a generated stereo signal through processBlock in 512-sample blocks. */
    void run (double seconds, const Generator& generate)
    {
        // 1.2 s gives 57600 samples: 112 blocks of 512 and a last one of 256. A length of zero
        // runs no block.
        const auto n = static_cast<long> (seconds * 48000.0);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (long offset = 0; offset < n; offset += 512)
        {
            const int count = static_cast<int> (std::min (512L, n - offset));
            buffer.setSize (2, count, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < count; ++i)
                    buffer.setSample (c, i, generate (position + i, c));
            position += count;
            processor->processBlock (buffer, midi);
        }
    }

    /** A steady 1 kHz tone at -20 dBFS with one raw sample of `peak` early on. */
    static Generator toneWithPeak (float peak)
    {
        return [peak] (long i, int channel)
        {
            // Sample 1000 is about 21 ms in, in the second block of a run that starts at position
            // 0. The tone alone peaks at 0.1, so a smaller peak given here does not lower the
            // loudest sample.
            if (i == 1000 && channel == 0)
                return peak;
            return static_cast<float> (0.1 * std::sin (twoPi * 1000.0 * static_cast<double> (i) / 48000.0));
        };
    }

    static float silence (long, int) { return 0.0f; }

    /** One tick of the processor's 125 ms timer, on this (the message) thread. The tests run
        no message loop, so the tick is called directly. */
    void runTimer() { static_cast<juce::Timer&> (*processor).timerCallback(); }

    float inTrimDb() const
    {
        auto* parameter = processor->parameters.getParameter (paramId::inTrim);
        return processor->parameters.getParameterRange (paramId::inTrim).convertFrom0to1 (parameter->getValue());
    }

    void setInTrim (float dB)
    {
        auto* parameter = processor->parameters.getParameter (paramId::inTrim);
        parameter->setValueNotifyingHost (processor->parameters.getParameterRange (paramId::inTrim).convertTo0to1 (dB));
    }

    std::unique_ptr<MZ48AudioProcessor> processor = std::make_unique<MZ48AudioProcessor>();
    GestureListener gestures;
    long position = 0;
};
} // namespace

TEST_F (PublishedValuesTest, automaticTrimPutsTheLoudestRawPeakAtMinusTwoDb)
{
    // The trim is -2 dB minus the raw peak in dB, rounded and kept within -12 to 0. A peak of 2.0
    // is +6.02 dB, giving -8.02 and so -8.0; 0.5 would ask for +4.02 and stays at 0; 8.0 would ask
    // for -20.06 and stops at -12. A start trim of -2 dB leaves the result at -2, so the peak is
    // taken before the trim.
    const struct
    {
        const char* name;
        float peak;
        float startTrimDb;
        float trimDb;
        bool gesture;
    } cases[]{
        {"0 dBFS", 1.0f, 0.0f, -2.0f, true},
        {"+6.02 dBFS", 2.0f, 0.0f, -8.0f, true},
        {"-6.02 dBFS", 0.5f, 0.0f, 0.0f, false},
        {"+18.06 dBFS", 8.0f, 0.0f, -12.0f, true},
        {"computed -1.96 dB", 0.995405f, 0.0f, -2.0f, true},
        {"already there", 1.0f, -2.0f, -2.0f, false},
        {"0.1 dB away", 1.0f, -1.9f, -2.0f, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The old processor must lose its listener before it is replaced. Each case needs a new
        // one because the previous learner has already locked.
        TearDown();
        processor = std::make_unique<MZ48AudioProcessor>();
        SetUp();
        setInTrim (c.startTrimDb);
        // Without this, the position would be past sample 1000 after the first case and the later
        // peaks would not be played.
        position = 0;
        gestures.begun = gestures.ended = 0;
        gestures.lastIndex = -1;

        run (1.2, toneWithPeak (c.peak));
        ASSERT_EQ (processor->learnState.load(), mz48::learnListening);
        // 1.0 means that no trim is waiting. It lies above the highest trim of 0 dB, so it cannot
        // be taken for a real one.
        EXPECT_EQ (processor->pendingAutoTrim.load(), 1.0f) << "nothing pending while listening";

        processor->lockLearningRequest = true;
        // The lock request is acted on in processBlock, so a short run of two blocks, 960 samples
        // in all, must follow it.
        run (0.02, toneWithPeak (c.peak));
        ASSERT_EQ (processor->learnState.load(), mz48::learnLocked);
        EXPECT_NEAR (processor->pendingAutoTrim.load(), c.trimDb, 1e-6f);

        runTimer();
        EXPECT_EQ (processor->pendingAutoTrim.load(), 1.0f) << "taken by the timer";
        EXPECT_NEAR (inTrimDb(), c.trimDb, 1e-4f);
        EXPECT_NEAR (processor->appliedAutoTrim.load(), c.trimDb, 1e-6f);
        EXPECT_EQ (gestures.begun, c.gesture ? 1 : 0);
        EXPECT_EQ (gestures.ended, gestures.begun);
        if (c.gesture)
        {
            EXPECT_EQ (gestures.lastIndex, processor->parameters.getParameter (paramId::inTrim)->getParameterIndex());
        }
        EXPECT_EQ (processor->restartChecksRequest.load(), c.gesture) << "a new trim restarts the checks";
    }
}

TEST_F (PublishedValuesTest, noTrimForSilenceOrWithoutListening)
{
    // A level restored from the state block while waiting locks without a listening phase.
    MZ48AudioProcessorTestPeer::restoreCalibration (*processor, 3.5f, -21.5f);
    // This run does contain the full-scale peak, which would give a trim of -2 dB if it were
    // listened to. That none is pending shows that a restored level brings no trim of its own.
    run (0.2, toneWithPeak (1.0f));
    EXPECT_EQ (processor->learnState.load(), mz48::learnLocked);
    EXPECT_FLOAT_EQ (processor->learnedTrimDb.load(), 3.5f);
    EXPECT_FLOAT_EQ (processor->learnedSongLufs.load(), -21.5f);
    EXPECT_EQ (processor->pendingAutoTrim.load(), 1.0f);

    // Listening from silence after a restart: the peak heard while learning starts from 0.
    processor->resetLearningRequest = true;
    // The position is already past sample 1000, so only the tone at -20 dBFS is heard. The low
    // peak therefore has to be set by hand afterwards.
    run (1.2, toneWithPeak (0.00005f));
    // Music loud enough to listen to always peaks higher; the floor guards the computation.
    MZ48AudioProcessorTestPeer::setCalibrationPeak (*processor, 0.00005f);
    // 0.00005 is about -86 dBFS, under the floor of -80, so the lock still happens but leaves no
    // trim.
    processor->lockLearningRequest = true;
    run (0.02, toneWithPeak (0.00005f));
    EXPECT_EQ (processor->learnState.load(), mz48::learnLocked);
    EXPECT_EQ (processor->pendingAutoTrim.load(), 1.0f) << "no trim below -80 dBFS";
    EXPECT_EQ (processor->appliedAutoTrim.load(), 1.0f);
}

TEST_F (PublishedValuesTest, learnerAndActivityArePublishedEveryBlock)
{
    run (1.2, toneWithPeak (0.1f));
    EXPECT_EQ (processor->learnState.load(), processor->getEngine().getLearner().learnState);
    EXPECT_TRUE (processor->signalPresent.load());
    EXPECT_EQ (processor->learnedTrimDb.load(), processor->getEngine().getLearner().learnedTrimDb);
    EXPECT_EQ (processor->learnedSongLufs.load(), processor->getEngine().getLearner().learnedLufs);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (processor->stageActivity[i].load(), processor->getEngine().getStageActivity()[i]);
    EXPECT_FALSE (processor->relearnSuggested.load());

    MZ48AudioProcessorTestPeer::setRelearnCount (*processor, 200);
    run (0.01, silence);
    EXPECT_TRUE (processor->relearnSuggested.load());
    EXPECT_EQ (processor->report.seconds.load(), static_cast<float> (processor->getEngine().getSeconds()));
    EXPECT_GT (processor->report.heardSeconds.load(), 0.0f);
    EXPECT_EQ (processor->report.heardSeconds.load(), static_cast<float> (processor->getEngine().getHeardSeconds()));
    EXPECT_EQ (processor->report.inputPeakDb.load(), processor->getEngine().getLoudness().getInputPeakDb());
}

TEST_F (PublishedValuesTest, anOfflineRenderFillsAHeldReportThatRealTimePlayDoesNotTouch)
{
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    // Each call draws fresh noise, so the two channels differ beyond the shared 60 Hz tone. That
    // keeps the low correlation away from its default of 1, which would pass for an unmeasured
    // value.
    const auto music = [&] (long i, int channel)
    {
        return noise (generator) + static_cast<float> ((channel == 0 ? 0.3 : 0.2) *
                                                       std::sin (twoPi * 60.0 * static_cast<double> (i) / 48000.0));
    };

    run (0.5, music); // real-time play before the bounce
    EXPECT_FALSE (processor->reportHeld.load());
    const auto before = juce::Time::currentTimeMillis();

    processor->setNonRealtime (true);
    run (1.0, music);
    EXPECT_TRUE (processor->reportHeld.load());
    // Without a reset at the start of the render this would be near 1.5 s. The tolerance is just
    // over one block of 512 samples, 0.0107 s.
    EXPECT_NEAR (processor->report.seconds.load(), 1.0f, 0.011f) << "the render reset the measurements";
    run (1.0, music);
    EXPECT_NEAR (processor->report.seconds.load(), 2.0f, 0.011f) << "and the report follows it block by block";
    EXPECT_GE (processor->report.time.load(), before);
    EXPECT_FALSE (processor->getEngine().realtime);

    const auto& r = processor->report;
    // These are plain copies of the atomics. r refers to the live report, so comparing it with
    // itself later would prove nothing.
    const float seconds = r.seconds, heard = r.heardSeconds, truePeak = r.truePeakDb, inputPeak = r.inputPeakDb,
                plr = r.plrDb;
    const float correlation = r.lowCorrelation, toneSeconds = r.toneSeconds;
    const float streamedPeak = r.streamedPeakDb, streamedSeconds = r.streamedSeconds;
    const auto time = r.time.load();
    EXPECT_GT (truePeak, -20.0f);
    EXPECT_GT (plr, 0.0f);
    EXPECT_NE (correlation, 1.0f);
    EXPECT_GT (toneSeconds, 1.5f);
    // The after-streaming check measured the render inline, sample for sample.
    EXPECT_NEAR (streamedSeconds, seconds, 0.05f);
    EXPECT_NEAR (streamedPeak, truePeak, 1.5f);

    // Back in real time, louder and then silent: the report stays, the live values move.
    processor->setNonRealtime (false);
    run (0.5, [&] (long i, int c) { return 3.0f * music (i, c); });
    run (3.5, silence);
    EXPECT_TRUE (processor->reportHeld.load());
    EXPECT_EQ (r.seconds.load(), seconds);
    EXPECT_EQ (r.heardSeconds.load(), heard);
    EXPECT_EQ (r.truePeakDb.load(), truePeak);
    EXPECT_EQ (r.inputPeakDb.load(), inputPeak);
    EXPECT_EQ (r.plrDb.load(), plr);
    EXPECT_EQ (r.lowCorrelation.load(), correlation);
    EXPECT_EQ (r.toneSeconds.load(), toneSeconds);
    EXPECT_EQ (r.streamedPeakDb.load(), streamedPeak);
    EXPECT_EQ (r.streamedSeconds.load(), streamedSeconds);
    EXPECT_EQ (r.time.load(), time);
    // 2.0 s rendered, 0.5 s loud and 3.5 s silent make 6.0 s, so leaving the render does not reset
    // the engine.
    EXPECT_GT (processor->getEngine().getSeconds(), 5.0) << "the engine itself measures on";
    EXPECT_FALSE (processor->signalPresent.load()) << "live values keep moving";
    EXPECT_EQ (processor->learnState.load(), processor->getEngine().getLearner().learnState);
    EXPECT_TRUE (processor->getEngine().realtime);

    // Restarting the checks lets the report follow the engine again.
    processor->restartChecksRequest = true;
    run (0.1, music);
    EXPECT_FALSE (processor->reportHeld.load());
    EXPECT_NEAR (r.seconds.load(), 0.1f, 0.011f);
    EXPECT_EQ (r.time.load(), time) << "only a render stamps the time";
}

TEST_F (PublishedValuesTest, aSecondRenderResetsAgainAndTakesANewTime)
{
    const auto tone = toneWithPeak (0.5f);
    processor->setNonRealtime (true);
    run (0.5, tone);
    const auto first = processor->report.time.load();
    processor->setNonRealtime (false);
    run (0.1, tone);
    // The time is in whole milliseconds and must be strictly later, so the clock is given time to
    // move on.
    juce::Thread::sleep (5);

    processor->setNonRealtime (true);
    run (0.3, tone);
    EXPECT_GT (processor->report.time.load(), first);
    EXPECT_NEAR (processor->report.seconds.load(), 0.3f, 0.011f);
    EXPECT_TRUE (processor->reportHeld.load());
}

TEST_F (PublishedValuesTest, learningDuringARenderIsMarked)
{
    processor->setNonRealtime (true);
    run (0.05, toneWithPeak (0.5f));
    EXPECT_TRUE (processor->learnedInBounce.load());

    processor->resetLearningRequest = true;
    // The render is still going on here, so the mark does not come back merely because later
    // blocks are non-realtime.
    run (0.05, toneWithPeak (0.5f));
    EXPECT_FALSE (processor->learnedInBounce.load()) << "a learning reset clears the mark";
}

TEST_F (PublishedValuesTest, theAutomaticTrimIsOneUndoableStep)
{
    run (1.2, toneWithPeak (2.0f));
    processor->lockLearningRequest = true;
    run (0.02, toneWithPeak (2.0f));
    runTimer();
    ASSERT_NEAR (inTrimDb(), -8.0f, 1e-4f);

    testsupport::pumpPendingMessages(); // the undo history commits the gesture asynchronously
    ASSERT_TRUE (processor->getParamUndo()->undo());
    EXPECT_NEAR (inTrimDb(), 0.0f, 1e-4f);
    ASSERT_TRUE (processor->getParamUndo()->redo());
    EXPECT_NEAR (inTrimDb(), -8.0f, 1e-4f);
    EXPECT_TRUE (processor->getParamUndo()->undo());
    EXPECT_FALSE (processor->getParamUndo()->undo()) << "exactly one step";
}

TEST_F (PublishedValuesTest, theOutputPeakIsTheTruePeakOfWhatLeaves)
{
    // Bypassed at a trim of 0 dB the output is the input, delayed: a quarter-rate sine at 45
    // degrees, its samples at +-0.354 (-9.0 dBFS), its crests between them at 0.5 (-6.0 dBTP).
    processor->parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    processor->prepareToPlay (48000.0, 512);
    processor->outputPeak = 0.0f;
    // Two samples up and two down repeat every 4 samples, 12 kHz at 48 kHz. At 45 degrees a sample
    // is 0.7071 of the crest, and 0.3536 / 0.7071 = 0.5.
    run (0.5, [] (long i, int) { return (i / 2) % 2 == 0 ? 0.35355339f : -0.35355339f; });
    EXPECT_NEAR (processor->outputPeak.exchange (0.0f), 0.5f, 0.006f);
}

TEST_F (PublishedValuesTest, aLevelLearnedDuringARenderMovesInOnlyOnceTheRenderHasEnded)
{
    processor->setNonRealtime (true);
    run (1.2, toneWithPeak (2.0f));
    processor->lockLearningRequest = true;
    run (0.02, toneWithPeak (2.0f));
    ASSERT_EQ (processor->learnState.load(), mz48::learnLocked);
    ASSERT_NEAR (processor->pendingAutoTrim.load(), -8.0f, 1e-6f);

    // The host's message thread runs while it exports: the trim waits, the render stays one level.
    for (int tick = 0; tick < 3; ++tick)
    {
        runTimer();
        run (0.125, toneWithPeak (2.0f));
    }
    EXPECT_NEAR (inTrimDb(), 0.0f, 1e-4f);
    EXPECT_EQ (gestures.begun, 0);
    EXPECT_NEAR (processor->pendingAutoTrim.load(), -8.0f, 1e-6f) << "still pending";
    EXPECT_EQ (processor->appliedAutoTrim.load(), 1.0f);
    const float renderedSeconds = processor->report.seconds.load();
    // 1.2 + 0.02 + 3 x 0.125 = 1.595 s. A restart of the checks by one of the ticks would have
    // made it shorter.
    EXPECT_NEAR (renderedSeconds, 1.6f, 0.011f);

    // The render ends: the trim is taken, the render's report and its mark stand.
    processor->setNonRealtime (false);
    // No block has run since the switch, so the tick alone is enough to take the waiting trim.
    runTimer();
    EXPECT_NEAR (inTrimDb(), -8.0f, 1e-4f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_NEAR (processor->appliedAutoTrim.load(), -8.0f, 1e-6f);
    // In real time a new trim asks for a restart of the checks. Here it must not, because a
    // restart would release the held report of the finished render.
    EXPECT_FALSE (processor->restartChecksRequest.load());
    run (0.2, toneWithPeak (2.0f));
    EXPECT_TRUE (processor->reportHeld.load());
    EXPECT_EQ (processor->report.seconds.load(), renderedSeconds);
    EXPECT_TRUE (processor->learnedInBounce.load()) << "a second bounce gives the exact match";
}
