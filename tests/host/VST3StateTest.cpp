// The state block through the built VST3 bundle: JUCE's wrapper adds its own private data to
// what the processor writes and strips it on the way back, so a save in one instance must come
// back whole in another.

#include "support/StateEnvelope.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

/** The processor's own block inside a host's saved state: the wrapper keeps the component's
    stream in Base64 and appends its own data to it. */
std::unique_ptr<juce::XmlElement> processorStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    const auto hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    auto* component = hostState != nullptr ? hostState->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock stream;
    if (component == nullptr || !stream.fromBase64Encoding (component->getAllSubText()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (stream.getData(), static_cast<int> (stream.getSize()));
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

    const float normalised[] = {0.73f, 0.29f, 1.0f, 1.0f, 0.625f, 1.0f}; // 7.3, Weight 2.1, Mastering, on, -4.5 dB, on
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

    const char* const texts[] = {"7.3",
                                 "Weight 2.1",
                                 "Mastering",
                                 "On",
                                 "\xe2\x88\x92"
                                 "4.5 dB",
                                 "On"};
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

// An export of a song that arrives hot, with the level not yet learned: the learner locks a
// minute in, while the host's message thread keeps running. The bounce keeps one gain from its
// first sample to its last, and its report is what the host saves afterwards.
TEST (VST3State, aBounceThatLearnsTheLevelKeepsOneGainAndItsReport)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr) << "no bundle at " << stateBundlePath;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    instance->setRateAndBufferSizeDetails (rate, block);
    instance->prepareToPlay (rate, block);
    for (int i = 0; i < 10; ++i)
        settle();
    const int latency = instance->getLatencySamples();
    ASSERT_GT (latency, 0);

    // Pink noise with a beat, its loudest samples at +6 dBFS: a trim of -8 dB once learned.
    const int n = static_cast<int> (90.0 * rate);
    auto left = testsignals::pinkNoise (n, 1.4f, 21), right = testsignals::pinkNoise (n, 1.4f, 22);
    for (int i = 0; i < n; ++i)
    {
        const double t = std::fmod (i / rate, 0.5);
        const auto kick = static_cast<float> (0.6 * std::exp (-t * 20.0) * std::sin (6.283185307 * 55.0 * t));
        left[static_cast<size_t> (i)] += kick;
        right[static_cast<size_t> (i)] += kick;
    }

    std::vector<float> outLeft (static_cast<size_t> (n)), outRight (static_cast<size_t> (n));
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    auto* messages = juce::MessageManager::getInstance();
    instance->setNonRealtime (true);
    for (int offset = 0; offset + block <= n; offset += block)
    {
        buffer.copyFrom (0, 0, left.data() + offset, block);
        buffer.copyFrom (1, 0, right.data() + offset, block);
        instance->processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), block, outLeft.begin() + offset);
        std::copy_n (buffer.getReadPointer (1), block, outRight.begin() + offset);
        if ((offset / block) % 16 == 0)
            messages->runDispatchLoopUntil (1);
    }
    instance->setNonRealtime (false);
    for (int i = 0; i < 10; ++i)
        settle();

    // Output over input in 3 s windows (the limiter's work on noise varies from second to
    // second), the output lined up with its input.
    const auto gainDbFrom = [&] (int second)
    {
        double in = 0.0, out = 0.0;
        for (int i = static_cast<int> (second * rate); i < static_cast<int> ((second + 3) * rate); ++i)
        {
            const auto j = static_cast<size_t> (i);
            out += outLeft[j + static_cast<size_t> (latency)] * outLeft[j + static_cast<size_t> (latency)] +
                   outRight[j + static_cast<size_t> (latency)] * outRight[j + static_cast<size_t> (latency)];
            in += left[j] * left[j] + right[j] * right[j];
        }
        return 10.0 * std::log10 (out / in);
    };
    std::vector<double> gains;
    for (const int from : {10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46, 49, 52, 65, 68, 71, 74, 77, 80, 83, 85})
        gains.push_back (gainDbFrom (from));
    const auto [lowest, highest] = std::minmax_element (gains.begin(), gains.end());
    std::printf ("[ bounce ] output over input %+.2f to %+.2f dB\n", *lowest, *highest);
    EXPECT_LT (*highest - *lowest, 0.5) << "one gain through the whole bounce";

    const auto state = processorStateOf (*instance);
    ASSERT_NE (state, nullptr);
    const auto* report = state->getChildByName ("BounceReport");
    ASSERT_NE (report, nullptr) << "the bounce's report is saved";
    EXPECT_NEAR (report->getDoubleAttribute ("seconds"), 90.0, 0.1);
    EXPECT_TRUE (state->getBoolAttribute ("learnedInBounce"));

    instance->releaseResources();
    instance.reset();
    settle();
}

namespace
{
/** The host's state with the component's stream replaced by a block of our own making. */
juce::MemoryBlock withComponentStream (const juce::MemoryBlock& hostState, const juce::MemoryBlock& stream)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return {};
    component->deleteAllTextElements();
    component->addTextElement (stream.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

juce::MemoryBlock ownBlock (const std::string& xml)
{
    return testsupport::stateBlockAround (xml);
}

std::string repeatedText (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct HostileBlock
{
    const char* name;
    std::function<std::string()> xml;
    /** Empty when the block must change nothing; else the "finish" it brings, normalised. */
    std::optional<float> finish;
};

void PrintTo (const HostileBlock& row, std::ostream* os)
{
    *os << row.name;
}

const HostileBlock hostileBlocks[] = {
    {"invalidUtf8", [] { return std::string (R"(<MZ48 program="1" a=")") + "\xc0\xaf" + R"("/>)"; }, {}},
    {"thirtyThousandLevels",
     [] { return R"(<MZ48 program="1">)" + repeatedText ("<a>", 30000) + repeatedText ("</a>", 30000) + "</MZ48>"; },
     {}},
    {"aHundredThousandAttributes",
     []
     {
         std::string xml = R"(<MZ48 program="1")";
         for (int i = 0; i < 100000; ++i)
             xml += " a" + std::to_string (i) + "=\"1\"";
         return xml + "/>";
     },
     {}},
    {"aSecondIdOnAParameter",
     [] { return std::string (R"(<MZ48 program="1"><PARAM id="finish" id="balance" value="9.0"/></MZ48>)"); },
     {}},
    {"twoReports",
     []
     { return std::string (R"(<MZ48 program="1"><BounceReport seconds="10"/><BounceReport seconds="20"/></MZ48>)"); },
     {}},
    {"unknownContentIsLeftBehind",
     []
     {
         return std::string (R"(<MZ48 program="1" colour="red"><PARAM id="finish" value="9.0" note="x"/>)"
                             R"(<Extra a="1"/><BounceReport seconds="1e4294967297" extra="1"/></MZ48>)");
     },
     0.9f},
};

class VST3StateHostile : public ::testing::TestWithParam<HostileBlock>
{
};
} // namespace

TEST_P (VST3StateHostile, isRefusedOrCleanedAndRoundTrips)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr) << "no bundle at " << stateBundlePath;
    instance->setCurrentProgram (5);
    instance->getParameters()[0]->setValueNotifyingHost (0.73f);
    settle();
    juce::MemoryBlock before;
    instance->getStateInformation (before);

    const auto hostile = withComponentStream (before, ownBlock (GetParam().xml()));
    ASSERT_GT (hostile.getSize(), 0u);
    instance->setStateInformation (hostile.getData(), static_cast<int> (hostile.getSize()));
    settle();

    juce::MemoryBlock after;
    instance->getStateInformation (after);
    if (const auto finish = GetParam().finish)
    {
        EXPECT_NEAR (instance->getParameters()[0]->getValue(), *finish, 1.0e-4f);
        EXPECT_EQ (instance->getCurrentProgram(), 1);
        const auto own = processorStateOf (*instance);
        ASSERT_NE (own, nullptr);
        const auto text = own->toString();
        for (const char* unknown : {"colour", "note", "Extra", "extra"})
            EXPECT_FALSE (text.contains (unknown)) << unknown << " in " << text;
        ASSERT_NE (own->getChildByName ("BounceReport"), nullptr);
        EXPECT_EQ (own->getChildByName ("BounceReport")->getDoubleAttribute ("seconds", -1.0), 0.0)
            << "an exponent of ten digits reads as no number";
    }
    else
    {
        EXPECT_EQ (after, before);
        EXPECT_EQ (instance->getCurrentProgram(), 5);
        EXPECT_NEAR (instance->getParameters()[0]->getValue(), 0.73f, 1.0e-4f);
    }

    // What the load left comes back whole in another instance.
    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (after.getData(), static_cast<int> (after.getSize()));
    settle();
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, after);

    second.reset();
    instance.reset();
    settle();
}

INSTANTIATE_TEST_SUITE_P (Blocks, VST3StateHostile, ::testing::ValuesIn (hostileBlocks),
                          [] (const ::testing::TestParamInfo<HostileBlock>& row)
                          { return std::string (row.param.name); });
