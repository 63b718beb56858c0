// The state block through the built VST3 bundle: JUCE's wrapper adds its own private data to
// what the processor writes and strips it on the way back, so a save in one instance must come
// back whole in another.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{
constexpr auto stateBundlePath = NOLQ_VST3_BUNDLE;

std::unique_ptr<juce::AudioPluginInstance> createInstance()
{
    static juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, stateBundlePath);
    if (found.size() != 1)
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*found.getFirst(), 44100.0, 512, error);
}

void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
} // namespace

TEST (VST3State, aSavedStateComesBackWholeInAnotherInstance)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr) << "no bundle at " << stateBundlePath;

    // A program first, then edits on top: the program index is saved, not re-applied.
    ASSERT_EQ (first->getNumPrograms(), 8);
    first->setCurrentProgram (5);
    settle();
    ASSERT_EQ (first->getCurrentProgram(), 5);

    const float normalised[] = { 0.73f, 0.29f, 1.0f, 1.0f, 0.625f, 1.0f }; // 7.3, Weight 2.1, Mastering, on, -4.5 dB, on
    for (int i = 0; i < 6; ++i)
        first->getParameters()[i]->setValueNotifyingHost (normalised[i]);
    settle();

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    // Inside the host's envelope: the component's stream is the processor's block followed
    // by the wrapper's own data.
    const auto hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (hostState, nullptr);
    auto* component = hostState->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock stream;
    ASSERT_TRUE (stream.fromBase64Encoding (component->getAllSubText()));
    ASSERT_GT (stream.getSize(), 8u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (stream.getData()), 0x21324356u);
    const auto ownBlockSize = 9 + juce::ByteOrder::littleEndianInt (static_cast<const char*> (stream.getData()) + 4);
    EXPECT_GT (stream.getSize(), ownBlockSize) << "the wrapper's trailer is missing";

    const auto own = juce::AudioProcessor::getXmlFromBinary (stream.getData(), static_cast<int> (stream.getSize()));
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (own->getTagName(), "MZ48");
    juce::StringArray names;
    for (int i = 0; i < own->getNumAttributes(); ++i)
        names.add (own->getAttributeName (i));
    EXPECT_EQ (names.joinIntoString (","), "stateVersion,uiWidth,program,learnedInBounce");
    EXPECT_EQ (own->getIntAttribute ("program"), 5);
    EXPECT_EQ (own->getNumChildElements(), 6);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    settle();

    const char* const texts[] = { "7.3", "Weight 2.1", "Mastering", "On", "\xe2\x88\x92" "4.5 dB", "On" };
    for (int i = 0; i < 6; ++i)
    {
        auto* parameter = second->getParameters()[i];
        EXPECT_NEAR (parameter->getValue(), normalised[i], 1.0e-4f) << i;
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (juce::CharPointer_UTF8 (texts[i]))) << i;
    }
    EXPECT_EQ (second->getCurrentProgram(), 5);

    // Saving again gives the same block: nothing was lost or added on the way.
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);

    second.reset();
    first.reset();
    settle();
}
