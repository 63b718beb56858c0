// A load while audio runs: the learner and the trim it finds.

#include "StateBlockTestSupport.h"

#include <thread>

using namespace statetest;

TEST_F (StateBlock, aStateLoadedWhileTheLearnerListensKeepsItsTrimAndReport)
{
    // The saved instance: "inTrim" at -6 dB, a locked level and a held report.
    Processor saved;
    setPlain (saved, "inTrim", -6.0f);
    lockLearner (saved, -3.5f, -14.5f);
    fillReport (saved);
    const auto block = save (saved);

    // A running instance listening to a mix that peaks at 0 dBFS, which would trim by -2 dB.
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    long position = 0;
    const auto play = [this, &position] (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i, ++position)
            {
                const auto x = position % 4800 == 0
                                   ? 1.0f
                                   : static_cast<float> (0.3 * std::sin (0.13 * static_cast<double> (position)));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor->processBlock (buffer, midi);
        }
    };
    play (113); // 1.2 s
    ASSERT_EQ (processor->learnState.load(), mz48::learnListening);

    // As a host does it: the load on the message thread while the audio thread plays on in
    // real time, and the message loop (the 125 ms timer, the undo history) keeps running.
    std::thread audio (
        [&play]
        {
            for (int b = 0; b < 60; ++b)
            {
                play (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    testsupport::pumpMessagesFor (50);
    load (*processor, block);
    testsupport::pumpMessagesFor (500);
    audio.join();
    testsupport::pumpMessagesFor (200);

    EXPECT_EQ (processor->learnState.load(), mz48::learnLocked);
    EXPECT_EQ (processor->getEngine().getLearner().learnState, mz48::learnLocked);
    EXPECT_FLOAT_EQ (processor->learnedTrimDb.load(), -3.5f);
    EXPECT_NEAR (plain (*processor, "inTrim"), -6.0f, 1.0e-4f) << "the loaded trim stands";
    EXPECT_EQ (processor->appliedAutoTrim.load(), 1.0f) << "no automatic trim was taken";
    expectFilledReport (*processor);
    EXPECT_FALSE (processor->getParamUndo()->undo()) << "nothing to undo after a load";

    const auto resaved = xmlOf (save (*processor));
    ASSERT_NE (resaved, nullptr);
    EXPECT_NE (resaved->getChildByName ("BounceReport"), nullptr);
}

TEST_F (StateBlock, aTrimFoundBeforeALoadDoesNotOverwriteTheLoadedTrim)
{
    Processor saved;
    setPlain (saved, "inTrim", -6.0f);
    const auto block = save (saved);

    processor->pendingAutoTrim = -2.0f; // found by the audio thread, not yet taken by the timer
    load (*processor, block);
    static_cast<juce::Timer&> (*processor).timerCallback();
    EXPECT_NEAR (plain (*processor, "inTrim"), -6.0f, 1.0e-4f);
    EXPECT_EQ (processor->appliedAutoTrim.load(), 1.0f);
}
