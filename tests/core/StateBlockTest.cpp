// The state block as saved, and saved then loaded: envelope, attributes and their order, the held report.

#include "StateBlockTestSupport.h"

using namespace statetest;

TEST_F (StateBlock, envelopeAndAttributeOrderWithTheLearnerUnlocked)
{
    const auto block = save (*processor);
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The block is a 4-byte magic, a 4-byte length, the text and a closing zero, 9 bytes around
    // the text. The length counts the text alone, so a block of 109 bytes stores 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    const std::string text (reinterpret_cast<const char*> (bytes + 8), block.getSize() - 9);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_EQ (text.find ('\n'), std::string::npos) << text;

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MZ48");
    // Compared as a list, so the order counts as well as the names. The calibration pair is
    // missing because the learner is not locked.
    EXPECT_EQ (attributeNames (*xml),
               (std::vector<std::string>{"stateVersion", "uiWidth", "program", "learnedInBounce"}));
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "1");
    EXPECT_EQ (xml->getStringAttribute ("uiWidth"), "0");
    EXPECT_EQ (xml->getStringAttribute ("learnedInBounce"), "0");

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.add (child->getStringAttribute ("id"));
    }
    // The order of the parameters in the tree is not part of what is checked, so the ids are
    // sorted first.
    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString (","), "balance,bounceFor,bypass,finish,inTrim,saturate");
}

TEST_F (StateBlock, calibrationPairOnlyWhileLockedAndReportChildOnlyWhileHeld)
{
    // This sets only the published values; no audio runs and the engine's learner is untouched, so
    // the save must take the calibration from the published side. Both numbers are exact in binary
    // and survive the text unchanged.
    lockLearner (*processor, -3.5f, -11.25f);
    processor->learnedInBounce = true;
    fillReport (*processor);

    const auto xml = xmlOf (save (*processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (attributeNames (*xml), (std::vector<std::string>{"stateVersion", "uiWidth", "program", "calTrimDb",
                                                                "calSongLufs", "learnedInBounce"}));
    EXPECT_EQ (xml->getDoubleAttribute ("calTrimDb"), -3.5);
    EXPECT_EQ (xml->getDoubleAttribute ("calSongLufs"), -11.25);
    EXPECT_EQ (xml->getStringAttribute ("learnedInBounce"), "1");

    // Six parameters and then the report, which makes it the last child, at index 6.
    ASSERT_EQ (xml->getNumChildElements(), 7);
    auto* report = xml->getChildElement (6);
    EXPECT_EQ (report->getTagName(), "BounceReport");
    std::vector<std::string> expected{"time"};
    for (const auto& field : reportMembers)
        expected.push_back (field.name);
    EXPECT_EQ (attributeNames (*report), expected);
    EXPECT_EQ (report->getStringAttribute ("time"), "1766300000123");

    // Listening is not locked; a report that is not held is not saved.
    processor->learnState = mz48::learnListening;
    processor->reportHeld = false;
    const auto unlocked = xmlOf (save (*processor));
    EXPECT_FALSE (unlocked->hasAttribute ("calTrimDb"));
    EXPECT_FALSE (unlocked->hasAttribute ("calSongLufs"));
    EXPECT_EQ (unlocked->getChildByName ("BounceReport"), nullptr);
}

TEST_F (StateBlock, roundTripIntoAFreshProcessor)
{
    const std::pair<const char*, float> values[] = {{"finish", 7.3f}, {"balance", -2.1f}, {"bounceFor", 1.0f},
                                                    {"bypass", 1.0f}, {"inTrim", -4.5f},  {"saturate", 1.0f}};
    for (const auto& [id, value] : values)
        setPlain (*processor, id, value);
    processor->uiWidth = 912;
    processor->currentProgram = 5;
    lockLearner (*processor, -3.5f, -11.25f);
    processor->learnedInBounce = true;
    fillReport (*processor);

    const auto block = save (*processor);
    Processor fresh;
    load (fresh, block);

    // The tolerance covers the trip through the 0 to 1 range, where a value such as 7.3 need not
    // come back exactly.
    for (const auto& [id, value] : values)
        EXPECT_NEAR (plain (fresh, id), value, 1.0e-4f) << id;
    EXPECT_EQ (fresh.uiWidth.load(), 912);
    EXPECT_EQ (fresh.getCurrentProgram(), 5);
    EXPECT_TRUE (fresh.learnedInBounce.load());
    expectFilledReport (fresh);

    // Locked at once, before any audio; the level waits for the audio thread.
    EXPECT_EQ (fresh.learnState.load(), mz48::learnLocked);
    EXPECT_EQ (fresh.learnedTrimDb.load(), -3.5f);
    EXPECT_EQ (fresh.learnedSongLufs.load(), -11.25f);
    EXPECT_TRUE (fresh.getStateBlock().getRestoredCalibration().pending);
    EXPECT_EQ (fresh.getStateBlock().getRestoredCalibration().trimDb, -3.5f);
    EXPECT_EQ (fresh.getStateBlock().getRestoredCalibration().songLufs, -11.25f);

    fresh.prepareToPlay (48000.0, 256);
    // One block is enough for the pending pair to be taken, after which the engine's own learner
    // holds it and not only the published copies.
    processSine (fresh, 1);
    EXPECT_FALSE (fresh.getStateBlock().getRestoredCalibration().pending);
    EXPECT_EQ (fresh.getEngine().getLearner().learnState, mz48::learnLocked);
    EXPECT_EQ (fresh.getEngine().getLearner().learnedTrimDb, -3.5f);
    EXPECT_EQ (fresh.getEngine().getLearner().learnedLufs, -11.25f);
    EXPECT_EQ (fresh.learnState.load(), mz48::learnLocked);
    // The block ran in real time, so the held report stays as loaded.
    expectFilledReport (fresh);
}

TEST_F (StateBlock, aLaterSaveNeverDuplicatesTheExtras)
{
    lockLearner (*processor, -3.5f, -11.25f);
    fillReport (*processor);
    processor->uiWidth = 800;
    const auto first = save (*processor);

    Processor fresh;
    load (fresh, first);
    // After a load the parameter tree holds none of the extras. If they stayed in it, the next
    // save would write them from there and add them again from the processor.
    EXPECT_EQ (fresh.parameters.state.getNumProperties(), 0);
    EXPECT_FALSE (fresh.parameters.state.getChildWithName ("BounceReport").isValid());

    const auto second = save (fresh);
    EXPECT_EQ (second, first);
    // Loading once more into the same processor would show extras that pile up only from the
    // second load on.
    load (fresh, second);
    EXPECT_EQ (save (fresh), first);
}

TEST_F (StateBlock, aLoadMakesNoChangeGestures)
{
    Processor source;
    setPlain (source, "finish", 2.0f);
    setPlain (source, "inTrim", -6.0f);
    const auto block = save (source);

    // The log listens to the loading processor, not to the source whose parameters were set above,
    // so it holds only what the load causes.
    const testsupport::GestureLog log (*processor);
    load (*processor, block);
    EXPECT_EQ (log.count ('b'), 0);
    EXPECT_EQ (log.count ('e'), 0);
    // finish and inTrim were moved in the source, so at least these two must be logged; a load may
    // report more.
    EXPECT_GE (log.count ('v'), 2);
    EXPECT_NEAR (plain (*processor, "finish"), 2.0f, 1.0e-4f);
}
