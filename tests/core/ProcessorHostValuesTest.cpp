// What a host may set on a parameter: a value the framework does not clean (not a number, an
// infinity) plays as the default or the nearer end of the range, never as silence or noise.

#include "ProcessorTestSupport.h"

#include <limits>

using processortest::Signal;

namespace
{
struct HostValueCase
{
    const char* id;
    float hostValue;     ///< what the host sets, as a normalised value
    float expectedPlain; ///< what the processor must play it as
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Each parameter moved off its default first, so that playing the default shows.
const HostValueCase hostValueCases[] = {
    {"finish", nan, 5.0f},   {"finish", inf, 10.0f},   {"finish", -inf, 0.0f},   {"balance", nan, 0.0f},
    {"balance", inf, 5.0f},  {"balance", -inf, -5.0f}, {"bounceFor", nan, 0.0f}, {"bounceFor", inf, 1.0f},
    {"bypass", nan, 0.0f},   {"bypass", inf, 1.0f},    {"inTrim", nan, 0.0f},    {"inTrim", -inf, -12.0f},
    {"saturate", nan, 0.0f}, {"saturate", inf, 1.0f},  {"saturate", -inf, 0.0f},
};

const std::pair<const char*, float> movedOffDefault[] = {{"finish", 8.0f}, {"balance", -3.0f}, {"bounceFor", 1.0f},
                                                         {"bypass", 1.0f}, {"inTrim", -6.0f},  {"saturate", 1.0f}};

class HostValue : public processortest::ProcessorTest, public testing::WithParamInterface<HostValueCase>
{
protected:
    static std::pair<Signal, Signal> play (MZ48AudioProcessor& p)
    {
        return runThrough (p, testsignals::pinkNoise (48000, 0.9f, 11), testsignals::pinkNoise (48000, 0.9f, 12), 512);
    }
};

TEST_P (HostValue, playsAsTheDefaultOrTheNearerEnd)
{
    const auto& c = GetParam();
    MZ48AudioProcessor reference;
    for (auto* p : {processor.get(), &reference})
        for (const auto& [id, plain] : movedOffDefault)
            if (juce::String (id) != c.id)
                setParameterOf (*p, id, plain);
    setParameterOf (reference, c.id, c.expectedPlain);
    // As the VST3 wrapper hands a host's value over.
    auto* parameter = processor->parameters.getParameter (c.id);
    parameter->setValue (c.hostValue);
    parameter->sendValueChangedMessageToListeners (c.hostValue);

    for (auto* p : {processor.get(), &reference})
        p->prepareToPlay (48000.0, 512);
    const auto expected = play (reference);
    const auto output = play (*processor);

    float energy = 0.0f;
    for (size_t i = 0; i < output.first.size(); ++i)
    {
        ASSERT_EQ (output.first[i], expected.first[i]) << "sample " << i;
        ASSERT_EQ (output.second[i], expected.second[i]) << "sample " << i;
        energy += output.first[i] * output.first[i];
    }
    EXPECT_GT (energy, 100.0f);
}

INSTANTIATE_TEST_SUITE_P (Parameters, HostValue, testing::ValuesIn (hostValueCases),
                          [] (const testing::TestParamInfo<HostValueCase>& info)
                          {
                              const auto v = info.param.hostValue;
                              return juce::String (info.param.id).toStdString() +
                                     (std::isnan (v) ? "NaN" : (v > 0.0f ? "PlusInfinity" : "MinusInfinity"));
                          });
} // namespace
