// Loads the built VST3 bundle through JUCE's VST3 hosting, as a host would, and checks what a
// host sees: the factory's description, the parameters and their texts, latency, audio, buses
// and the editor.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr auto bundlePath = NOLQ_VST3_BUNDLE;
const juce::String minus = juce::CharPointer_UTF8 ("\xe2\x88\x92"); // U+2212

/** Loads the bundle's description once; each test gets a fresh instance. */
class VST3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        descriptions = std::make_unique<juce::OwnedArray<juce::PluginDescription>>();
        format().findAllTypesForFile (*descriptions, bundlePath);
    }

    static void TearDownTestSuite() { descriptions.reset(); }

    static juce::VST3PluginFormat& format()
    {
        static juce::VST3PluginFormat f;
        return f;
    }

    static const juce::PluginDescription& description() { return *descriptions->getFirst(); }

    void SetUp() override
    {
        ASSERT_TRUE (juce::File (bundlePath).exists()) << "no plug-in at " << bundlePath;
        ASSERT_EQ (descriptions->size(), 1) << "the bundle should hold exactly one plug-in";

        juce::String error;
        instance = format().createInstanceFromDescription (description(), 44100.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
        // Let the plug-in's asynchronous work from the closing instance finish before the next one.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    juce::AudioProcessorParameter& parameter (int index) { return *instance->getParameters()[index]; }

    /** Prepares the instance and lets the wrapper's asynchronous latency report arrive: always
        one round of the message loop, then more (5 s at most) while the latency is not yet the
        expected one. */
    void prepareAndSettle (double rate, int block, int expectedLatency)
    {
        instance->prepareToPlay (rate, block);
        auto* messages = juce::MessageManager::getInstance();
        messages->runDispatchLoopUntil (200);
        for (int i = 0; i < 25 && instance->getLatencySamples() != expectedLatency; ++i)
            messages->runDispatchLoopUntil (200);
    }

    static inline std::unique_ptr<juce::OwnedArray<juce::PluginDescription>> descriptions;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** What the oversampler, the engine's lookahead and the true-peak ceiling add up to at a rate,
    worked out here independently of the plug-in. The ceiling waits half its interpolator's span
    (12 taps per phase for every 48 kHz begun, at most 48) and ramps over 0.5 ms. */
int expectedLatency (double rate, int block)
{
    const size_t stages = rate <= 60000.0 ? 2 : 1;
    juce::dsp::Oversampling<float> oversampling (2, stages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                 true, true);
    oversampling.initProcessing (static_cast<size_t> (block));
    const int lookahead = std::max (8, juce::roundToInt (0.001 * rate));
    const int taps = 12 * std::clamp (static_cast<int> (std::ceil (rate / 48000.0 - 1.0e-9)), 1, 4);
    const int ceilingDelay = taps / 2 + std::max (2, juce::roundToInt (0.0005 * rate)) - 1;
    return juce::roundToInt (oversampling.getLatencyInSamples()) + lookahead + ceilingDelay;
}
} // namespace

TEST_F (VST3Host, FactoryDescribesTheProduct)
{
    const auto& d = description();
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "NOLQ Sorvalin");
    EXPECT_EQ (d.manufacturerName, "NOLQ Audio");
    EXPECT_TRUE (d.category.contains ("Fx")) << d.category;
    EXPECT_TRUE (d.category.contains ("Mastering")) << d.category;
    EXPECT_EQ (d.version, "1.0.20");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    // Hosts recall sessions by the component's class id. JUCE's wrapper builds it from the
    // manufacturer code 'NoLQ' and the plug-in code 'Mz48'; JUCE's hosting hashes its four words.
    const juce::uint32 classId[] = {0xABCDEF01, 0x9182FAEB, 0x4E6F4C51 /* NoLQ */, 0x4D7A3438 /* Mz48 */};
    juce::uint32 hash = 0;
    for (const auto word : classId)
        hash = hash * 31 + word;
    EXPECT_EQ (d.uniqueId, static_cast<int> (hash));

    EXPECT_EQ (instance->getName(), "NOLQ Sorvalin");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
}

TEST_F (VST3Host, ParametersInHostOrderWithTheirDefaults)
{
    struct Expected
    {
        const char* name;
        juce::String defaultText;
        bool automatable;
    };
    const Expected table[] = {
        {"Finish", "5.0", true}, {"Weight-Shine", "Centre", true}, {"Bouncing For", "Streaming", false},
        {"Bypass", "Off", true}, {"In", "0.0 dB", true},           {"Saturate", "Off", true},
    };

    const auto& params = instance->getParameters();
    ASSERT_GE (params.size(), 6);
    // JUCE's VST3 wrapper adds a program-change parameter of its own after the plug-in's.
    for (int i = 6; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getName (64), "Program") << "unexpected extra parameter " << i;
    EXPECT_LE (params.size(), 7);

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (table[i].name);
        auto& p = parameter (i);
        EXPECT_EQ (p.getName (64), table[i].name);
        EXPECT_EQ (p.getCurrentValueAsText(), table[i].defaultText);
        EXPECT_FLOAT_EQ (p.getValue(), p.getDefaultValue());
        EXPECT_EQ (p.isAutomatable(), table[i].automatable);
    }
}

TEST_F (VST3Host, TextConversionsThroughTheHostInterface)
{
    // Normalised values are those a host sends: (plain - start) / (end - start).
    struct ToText
    {
        int index;
        float plain, start, end;
        juce::String text;
    };
    const ToText toText[] = {
        {0, 7.3f, 0.0f, 10.0f, "7.3"},
        {0, 10.0f, 0.0f, 10.0f, "10.0"},
        {1, -2.5f, -5.0f, 5.0f, "Weight 2.5"},
        {1, 3.0f, -5.0f, 5.0f, "Shine 3.0"},
        {1, 0.0f, -5.0f, 5.0f, "Centre"},
        {2, 1.0f, 0.0f, 1.0f, "Mastering"},
        {3, 1.0f, 0.0f, 1.0f, "On"},
        {4, -6.5f, -12.0f, 0.0f, minus + "6.5 dB"},
        {4, -12.0f, -12.0f, 0.0f, minus + "12.0 dB"},
        {5, 1.0f, 0.0f, 1.0f, "On"},
    };
    for (const auto& c : toText)
    {
        const float normalised = (c.plain - c.start) / (c.end - c.start);
        EXPECT_EQ (parameter (c.index).getText (normalised, 128), c.text)
            << parameter (c.index).getName (64) << " at " << c.plain;
    }

    struct FromText
    {
        int index;
        juce::String text;
        float plain, start, end;
    };
    const FromText fromText[] = {
        {0, "12", 10.0f, 0.0f, 10.0f}, // clamped to the top
        {1, "Weight 3", -3.0f, -5.0f, 5.0f},
        {1, "SHINE 2", 2.0f, -5.0f, 5.0f},
        {1, "  centre ", 0.0f, -5.0f, 5.0f},
        {4, "3", -3.0f, -12.0f, 0.0f},              // the trim only ever cuts
        {4, minus + "20 dB", -12.0f, -12.0f, 0.0f}, // clamped to the bottom
    };
    for (const auto& c : fromText)
    {
        const float plain = c.start + parameter (c.index).getValueForText (c.text) * (c.end - c.start);
        EXPECT_NEAR (plain, c.plain, 1.0e-4f) << parameter (c.index).getName (64) << " from '" << c.text << "'";
    }
}

TEST_F (VST3Host, BypassIsTheHostBypass)
{
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, &parameter (3));
    EXPECT_EQ (bypass->getName (64), "Bypass");
}

TEST_F (VST3Host, HostBypassGivesBackTheInputDelayedByTheLatency)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    const int latency = expectedLatency (rate, block);
    prepareAndSettle (rate, block, latency);
    ASSERT_EQ (instance->getLatencySamples(), latency);

    // Different tones on the two sides, so that a swapped or shared channel shows.
    const auto input = [rate] (int channel, int n)
    {
        const double hz = channel == 0 ? 1000.0 : 1500.0;
        return static_cast<float> (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * n / rate));
    };

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    constexpr int blocks = 20;     // 200 ms
    const int settled = 4 * block; // past the 25 ms ramp (1200 samples) that starts with the first block
    float worst = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, input (c, b * block + i));

        // The host's own bypass: JUCE's hosting sets the plug-in's bypass parameter for the block.
        instance->processBlockBypassed (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                if (const int n = b * block + i; n >= settled)
                    worst = std::max (worst, std::abs (buffer.getSample (c, i) - input (c, n - latency)));
    }
    EXPECT_FLOAT_EQ (instance->getBypassParameter()->getValue(), 1.0f);
    EXPECT_LT (worst, 1.0e-5f) << "bypassed output should be the input, " << latency << " samples late";
}

TEST_F (VST3Host, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case table[] = {
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
    };
    for (const auto& c : table)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " in, " << c.out.getDescription() << " out";
    }
}

class VST3HostLatency : public VST3Host, public ::testing::WithParamInterface<double>
{
};

TEST_P (VST3HostLatency, ReportedAfterPrepare)
{
    const double rate = GetParam();
    const int expected = expectedLatency (rate, 512);
    prepareAndSettle (rate, 512, expected);
    EXPECT_EQ (instance->getLatencySamples(), expected) << "at " << rate << " Hz";
}

// 60000 Hz is the last rate oversampled 4x; above it the plug-in oversamples 2x.
INSTANTIATE_TEST_SUITE_P (Rates, VST3HostLatency, ::testing::Values (44100.0, 60000.0, 60001.0, 96000.0));

TEST_F (VST3Host, SinePassesAfterTheLatency)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const int latency = expectedLatency (rate, block);
    prepareAndSettle (rate, block, latency);
    ASSERT_EQ (instance->getLatencySamples(), latency);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    constexpr int blocks = 94; // about a second
    double sumSquares = 0.0;
    long counted = 0;
    bool allFinite = true;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto n = static_cast<double> (b * block + i);
            const auto x =
                static_cast<float> (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * n / rate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        instance->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                const float y = buffer.getSample (c, i);
                allFinite = allFinite && std::isfinite (y);
                if (b * block + i >= 2 * latency)
                {
                    sumSquares += static_cast<double> (y) * y;
                    ++counted;
                }
            }
    }
    EXPECT_TRUE (allFinite);
    const double rms = std::sqrt (sumSquares / static_cast<double> (counted));
    EXPECT_GT (rms, 0.02) << "a -12 dBFS sine should come out clearly audible";
}

TEST_F (VST3Host, OneHugeSampleDoesNotSilenceTheOutput)
{
    // An upstream plug-in gone wrong hands the host's plug-in chain one sample of 1e30 in a
    // sine; within 1 s the sine comes out again at its level from before.
    for (const double rate : {48000.0, 192000.0})
    {
        SCOPED_TRACE (rate);
        constexpr int block = 512;
        prepareAndSettle (rate, block, expectedLatency (rate, block));

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto hugeAt = static_cast<long> (1.0 * rate);
        const auto total = static_cast<long> (2.5 * rate);
        double before = 0.0, after = 0.0;
        long beforeCount = 0, afterCount = 0;
        bool allFinite = true;
        for (long offset = 0; offset < total; offset += block)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto n = offset + i;
                const auto x = static_cast<float> (
                    0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * static_cast<double> (n) / rate));
                buffer.setSample (0, i, n == hugeAt ? 1.0e30f : x);
                buffer.setSample (1, i, x);
            }
            instance->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    const auto n = offset + i;
                    const float y = buffer.getSample (c, i);
                    allFinite = allFinite && std::isfinite (y);
                    if (n >= hugeAt - static_cast<long> (0.5 * rate) && n < hugeAt)
                    {
                        before += static_cast<double> (y) * y;
                        ++beforeCount;
                    }
                    else if (n >= hugeAt + static_cast<long> (rate))
                    {
                        after += static_cast<double> (y) * y;
                        ++afterCount;
                    }
                }
        }
        EXPECT_TRUE (allFinite);
        const double rmsBefore = std::sqrt (before / static_cast<double> (beforeCount));
        const double rmsAfter = std::sqrt (after / static_cast<double> (afterCount));
        ASSERT_GT (rmsBefore, 0.05);
        EXPECT_NEAR (rmsAfter / rmsBefore, 1.0, 0.2) << "before " << rmsBefore << ", 1 s after " << rmsAfter;
    }
}

TEST_F (VST3Host, EditorOpensAtItsDesignSize)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the editor test needs a display (run under xvfb-run)";

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    EXPECT_EQ (editor->getWidth(), 760);
    EXPECT_EQ (editor->getHeight(), 460);

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
