#include "engine/EngineFixture.h"

#include "core/CeilingPair.h"
#include "engine/meters/TruePeakMeter.h"

#include <gtest/gtest.h>

using namespace enginetests;

namespace
{
// The one read of engine state beyond its outputs: the lookahead delay, to line the output up
// with the input.
int lookaheadOf (const mz48::Engine& engine)
{
    return engine.getGuard().getLookahead();
}

float makeupOf (float finish)
{
    return std::pow (10.0f, mz48::makeupGainDbFor (finish, 0.0f) / 20.0f);
}

//==============================================================================
struct LevelCase
{
    double rate;
    float finish;
    int bounceFor;
    float loudFirstCycle; ///< amplitude of the tone's first half cycle; 0 for as quiet as the rest
};

std::ostream& operator<< (std::ostream& os, const LevelCase& c)
{
    return os << "finish " << c.finish << " at " << c.rate << " Hz";
}

/** A quiet 1 kHz tone, below GLUE's knee and far under the guard's floor: its level at the
    output is the makeup, the static filters, density and the auto gain. */
class OutputLevel : public EngineFixtureWith<LevelCase>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        auto engine = makeEngine (c.rate, c.finish);
        engine->bounceFor = c.bounceFor;
        output = Stereo (samplesIn (1.3, c.rate));
        output.addSine (1000.0, c.rate, amplitude);
        const int firstCycle = samplesIn (0.0005, c.rate);
        for (int i = 0; i < firstCycle && c.loudFirstCycle > 0.0f; ++i)
            output.left[static_cast<size_t> (i)] = output.right[static_cast<size_t> (i)] *=
                c.loudFirstCycle / amplitude;
        run (*engine, output);
    }

    /** Output against input at 1 kHz around a time, less what the static filters do there. */
    double gainDbAround (double seconds) const
    {
        const auto& c = GetParam();
        const int from = samplesIn (seconds - 0.05, c.rate), to = samplesIn (seconds + 0.05, c.rate);
        const double out = toneAmplitude (output.mid(), 1000.0, c.rate, from, to);
        return dB (out / amplitude) - staticPathDb (c.finish, 0.0f, 1000.0, c.rate, false);
    }

    /** The auto gain's rise from 1 towards its largest boost with the 3 s time constant. */
    double autoGainDbAt (double seconds) const
    {
        const double largest = std::pow (10.0, mz48::stageSettingsFor (GetParam().finish, 0.0f).autoGainMaxDb / 20.0);
        return dB (1.0 + (largest - 1.0) * (1.0 - std::exp (-seconds / 3.0)));
    }

    static constexpr float amplitude = 0.01f;
    Stereo output{0};
};

class Makeup : public OutputLevel
{
};

TEST_P (Makeup, liftsTheWholeOutput)
{
    // 100 ms in, density has hardly started and the auto gain has risen by a few hundredths of a dB.
    const double expected = dB (makeupOf (GetParam().finish)) + autoGainDbAt (0.1);
    EXPECT_NEAR (gainDbAround (0.1), expected, 0.1);
}

INSTANTIATE_TEST_SUITE_P (ChainStages, Makeup,
                          testing::Values (LevelCase{44100.0, 5.0f, 0, 0.0f}, LevelCase{192000.0, 10.0f, 0, 0.0f}));

class AutoGain : public OutputLevel
{
};

TEST_P (AutoGain, risesWithItsThreeSecondTimeConstant)
{
    // The loud first half cycle holds the peak 13.8 dB above density's reference, which keeps density
    // out, and still leaves the auto gain room for its whole boost under the Mastering ceiling.
    // From 0.5 s on, what GLUE took from the loud start has all but gone.
    const double rise = gainDbAround (1.2) - gainDbAround (0.5);
    const double expected = autoGainDbAt (1.2) - autoGainDbAt (0.5);
    EXPECT_GT (expected, 0.2);
    EXPECT_NEAR (rise, expected, 0.1 * expected);
}

INSTANTIATE_TEST_SUITE_P (ChainStages, AutoGain,
                          testing::Values (LevelCase{48000.0, 3.0f, 1, 0.62f}, LevelCase{96000.0, 3.0f, 1, 0.62f}));

//==============================================================================
/** An edge through the subsonic high-pass: the input steps from -level to +level, and the
    filter turns the step into a spike of twice the level, which the guard must catch at its
    threshold. An optional earlier input peak (one sample) raises the threshold for a while, and
    an optional quiet lead-in lets the auto gain rise first. */
struct EdgeCase
{
    const char* name;
    double rate;
    int bounceFor;
    float level;
    float earlierPeak = 0.0f; ///< 0: none
    double peakLeadsBy = 0.0; ///< s before the edge
    double quietLead = 0.0;   ///< s of a quiet 1 kHz tone before the step to -level
    float finish = 2.0f;
};

std::ostream& operator<< (std::ostream& os, const EdgeCase& c)
{
    return os << c.name << " at " << c.rate << " Hz";
}

class GuardThreshold : public EngineFixtureWith<EdgeCase>
{
};

// "finish" 2: makeup 0.61 dB; the auto gain rises by 0.03 dB in the 100 ms before the edge.
const EdgeCase edgeCases[]{
    {"follows the input peak", 44100.0, 0, 0.45f, 0.0f, 0.0},
    {"follows the input peak", 96000.0, 1, 0.45f, 0.0f, 0.0},
    {"stops at the floor", 48000.0, 0, 0.3f, 0.0f, 0.0},
    {"stops at the floor", 192000.0, 1, 0.3f, 0.0f, 0.0},
    {"stops at the ceiling", 88200.0, 0, 0.75f, 0.0f, 0.0},
    {"stops at the ceiling", 48000.0, 1, 0.8f, 0.0f, 0.0},
    {"holds an input peak for 30 ms", 44100.0, 0, 0.45f, 0.6f, 0.02},
    {"holds an input peak for 30 ms", 192000.0, 0, 0.45f, 0.6f, 0.028},
    {"lets an input peak go after 30 ms", 48000.0, 0, 0.45f, 0.6f, 0.06},
    {"lets an input peak go after 30 ms", 96000.0, 0, 0.45f, 0.6f, 0.06},
    // "finish" 3, Mastering: after 1.2 s the auto gain has risen by 0.44 dB, and so has the threshold.
    {"rises with the auto gain", 48000.0, 1, 0.45f, 0.0f, 0.0, 1.2, 3.0f},
    {"rises with the auto gain", 192000.0, 1, 0.45f, 0.0f, 0.0, 1.2, 3.0f},
};

TEST_P (GuardThreshold, anEdgeComesOutAtTheThreshold)
{
    const auto& c = GetParam();
    auto engine = makeEngine (c.rate, c.finish);
    engine->bounceFor = c.bounceFor;

    const int step = samplesIn (c.quietLead, c.rate), edge = step + samplesIn (0.1, c.rate);
    Stereo audio (edge + samplesIn (0.03, c.rate));
    audio.addSine (1000.0, c.rate, 0.01f);
    for (int i = step; i < audio.size(); ++i)
        audio.left[static_cast<size_t> (i)] = audio.right[static_cast<size_t> (i)] = i < edge ? -c.level : c.level;
    const int peakAt = edge - samplesIn (c.peakLeadsBy, c.rate);
    if (c.earlierPeak > 0.0f)
        audio.left[static_cast<size_t> (peakAt)] = audio.right[static_cast<size_t> (peakAt)] = -c.earlierPeak;
    run (*engine, audio);

    // The input peak the guard follows: held for 30 ms, then falling with 150 ms.
    double track = c.level;
    if (c.earlierPeak > 0.0f)
    {
        const int hold = static_cast<int> (0.03 * c.rate);
        const int falling = std::max (0, edge - peakAt - hold);
        const double fall = mz48::onePoleCoefficient (0.15, c.rate);
        track = std::max (track, c.earlierPeak * std::pow (fall, falling));
    }
    const double ceiling = 0.9772 * nolq::ceilingPairFor (c.bounceFor != 0).ceiling;
    const double floor = 0.5012 * ceiling;
    // The spikes leave the auto gain room for its whole boost: it rises from the start.
    const double largest = std::pow (10.0, mz48::stageSettingsFor (c.finish, 0.0f).autoGainMaxDb / 20.0);
    const double autoGain = 1.0 + (largest - 1.0) * (1.0 - std::exp (-edge / c.rate / 3.0));
    const double threshold = std::min (ceiling, std::max (floor, 1.122 * track * makeupOf (c.finish) * autoGain));

    // Held at the ceiling, the spike comes out with its true peak there; under it, its samples.
    float peak = peakOf (audio, edge, audio.size());
    if (threshold >= ceiling)
    {
        mz48::TruePeakMeter left (c.rate), right (c.rate);
        const auto count = audio.size() - edge;
        peak =
            std::max (left.process (audio.left.data() + edge, count), right.process (audio.right.data() + edge, count));
    }
    EXPECT_NEAR (peak / threshold, 1.0, 0.004) << "peak " << peak << ", threshold " << threshold;
}

INSTANTIATE_TEST_SUITE_P (ChainStages, GuardThreshold, testing::ValuesIn (edgeCases), caseName<EdgeCase>);

//==============================================================================
/** At "finish" 0 the chain is the input delayed by the lookahead, times the guard's gain. */
struct ReleaseCase
{
    const char* name;
    double rate;
    bool sustained;            ///< 600 ms above the ceiling, or a single sample
    double minRatio, maxRatio; ///< what is left of the gain's shortfall 25 ms on
};

std::ostream& operator<< (std::ostream& os, const ReleaseCase& c)
{
    return os << c.name << " at " << c.rate << " Hz";
}

class GuardRelease : public EngineFixtureWith<ReleaseCase>
{
};

// After sustained limiting the release runs near 120 ms (and speeds up towards 15 ms as the
// limiting flag decays with 200 ms); after a lone peak it is 15 ms: exp(-25/15) = 0.19.
const ReleaseCase releaseCases[]{
    {"slows after sustained limiting", 44100.0, true, 0.5, 0.85},
    {"slows after sustained limiting", 192000.0, true, 0.5, 0.85},
    {"stays fast after a lone peak", 48000.0, false, 0.1, 0.3},
    {"stays fast after a lone peak", 96000.0, false, 0.1, 0.3},
};

TEST_P (GuardRelease, theGainRecoversAtItsReleaseSpeed)
{
    const auto& c = GetParam();
    auto engine = makeEngine (c.rate, 0.0f);
    const int loudEnd = samplesIn (c.sustained ? 0.6 : 0.1, c.rate);
    Stereo audio (loudEnd + samplesIn (0.2, c.rate));
    audio.addSine (1000.0, c.rate, 0.1f);
    const auto quiet = audio;
    if (c.sustained)
        for (int i = 0; i < loudEnd; ++i)
            audio.left[static_cast<size_t> (i)] = audio.right[static_cast<size_t> (i)] *= 9.8f;
    else
        audio.left[static_cast<size_t> (loudEnd - 1)] = audio.right[static_cast<size_t> (loudEnd - 1)] = 2.0f;
    run (*engine, audio);

    // The guard's gain where the delayed input is large enough to divide by.
    const int k = lookaheadOf (*engine);
    const auto gainAround = [&] (int at)
    {
        double sum = 0.0;
        int count = 0;
        for (int i = at - samplesIn (0.001, c.rate); i <= at + samplesIn (0.001, c.rate); ++i)
        {
            const float in = quiet.left[static_cast<size_t> (i - k)];
            if (std::abs (in) > 0.05f)
            {
                sum += audio.left[static_cast<size_t> (i)] / in;
                ++count;
            }
        }
        return sum / count;
    };

    // The gain is free to rise once the loud part has left the ring and the average (2 K).
    const int released = loudEnd + 2 * k + 1 + samplesIn (0.003, c.rate);
    const double shortfall = 1.0 - gainAround (released);
    const double later = 1.0 - gainAround (released + samplesIn (0.025, c.rate));
    EXPECT_GT (shortfall, 0.01);
    EXPECT_GT (later / shortfall, c.minRatio);
    EXPECT_LT (later / shortfall, c.maxRatio);
}

INSTANTIATE_TEST_SUITE_P (ChainStages, GuardRelease, testing::ValuesIn (releaseCases), caseName<ReleaseCase>);

} // namespace
