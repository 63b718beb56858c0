#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace enginetests;

namespace
{
//==============================================================================
/** A probe tone against a 1 kHz reference: how the chain changes their balance. */
struct BalanceCase
{
    const char* name;
    double rate;
    float finish, balance;
    double probeHz;
    float probeAmplitude;
    bool probeOnSide;
    /** How far the balance may stray from the static filters' (dB): the work of a dynamic stage. */
    double extraMinDb, extraMaxDb;
    /** When above 0, the engine first runs at this rate and is then prepared again. */
    double firstRate = 0.0;
};

std::ostream& operator<< (std::ostream& os, const BalanceCase& c)
{
    return os << c.name << " at " << c.rate << " Hz";
}

class ToneBalance : public EngineFixtureWith<BalanceCase>
{
};

// Quiet enough that GLUE, the clamps and the guard rest; a low probe below -47 dBFS leaves
// TIGHTEN at rest too (its slow power is floored at -50 dB).
const BalanceCase balanceCases[]{
    {"the mid 7 kHz shelf lifts the air", 44100.0, 5.0f, 0.0f, 12000.0, 0.003f, false, -0.3, 0.3},
    {"the mid 7 kHz shelf lifts the air", 96000.0, 5.0f, 0.0f, 12000.0, 0.003f, false, -0.3, 0.3},
    {"the side 7 kHz shelf lifts the air", 48000.0, 5.0f, 0.0f, 12000.0, 0.003f, true, -0.3, 0.3},
    {"the side 7 kHz shelf lifts the air", 192000.0, 5.0f, 0.0f, 12000.0, 0.003f, true, -0.3, 0.3},
    {"the 100 Hz bell lifts the bass", 44100.0, 5.0f, -5.0f, 100.0, 0.002f, false, -0.3, 0.3},
    {"the 100 Hz bell lifts the bass", 192000.0, 5.0f, -5.0f, 100.0, 0.002f, false, -0.3, 0.3},
    {"the 320 Hz bell cuts the mud", 48000.0, 10.0f, 0.0f, 320.0, 0.003f, false, -0.3, 0.3},
    {"the 320 Hz bell cuts the mud", 88200.0, 10.0f, 0.0f, 320.0, 0.003f, false, -0.3, 0.3},
    {"the subsonic high-pass cuts below 25 Hz", 44100.0, 5.0f, 0.0f, 20.0, 0.002f, false, -0.3, 0.3},
    {"the subsonic high-pass cuts below 25 Hz", 96000.0, 5.0f, 0.0f, 20.0, 0.002f, false, -0.3, 0.3},
    // A low tone from silence stands far above its slow power: TIGHTEN's shelf eases it.
    {"TIGHTEN's shelf eases a low burst", 44100.0, 5.0f, 0.0f, 60.0, 0.02f, false, -2.6, -1.2},
    {"TIGHTEN's shelf eases a low burst", 192000.0, 5.0f, 0.0f, 60.0, 0.02f, false, -2.6, -1.2},
    // The bells are designed for the new rate at the first sub-block after a new prepare.
    {"a new rate redesigns the 100 Hz bell", 96000.0, 5.0f, -5.0f, 100.0, 0.002f, false, -0.3, 0.3, 48000.0},
    {"a new rate redesigns the 100 Hz bell", 44100.0, 5.0f, -5.0f, 100.0, 0.002f, false, -0.3, 0.3, 192000.0},
};

TEST_P (ToneBalance, probeAgainstReferenceFollowsTheChainsFilters)
{
    const auto& c = GetParam();
    const double referenceHz = 1000.0;
    std::unique_ptr<mz48::Engine> engine;
    if (c.firstRate > 0.0)
    {
        engine = makeEngine (c.firstRate, c.finish, c.balance);
        Stereo before (samplesIn (0.1, c.firstRate));
        before.addSine (referenceHz, c.firstRate, 0.03f);
        run (*engine, before);
        engine->prepare (c.rate, 512);
    }
    else
    {
        engine = makeEngine (c.rate, c.finish, c.balance);
    }

    Stereo audio (samplesIn (0.6, c.rate));
    audio.addSine (referenceHz, c.rate, 0.03f);
    audio.addSine (c.probeHz, c.rate, c.probeAmplitude, c.probeOnSide);
    const auto input = audio;
    run (*engine, audio);

    const int from = samplesIn (0.25, c.rate), to = audio.size();
    const auto balanceOf = [&] (const Stereo& s)
    {
        const auto probe = c.probeOnSide ? s.side() : s.mid();
        return dB (toneAmplitude (probe, c.probeHz, c.rate, from, to) /
                   toneAmplitude (s.mid(), referenceHz, c.rate, from, to));
    };
    const double change = balanceOf (audio) - balanceOf (input);
    const double expected = staticPathDb (c.finish, c.balance, c.probeHz, c.rate, c.probeOnSide) -
                            staticPathDb (c.finish, c.balance, referenceHz, c.rate, false);

    // Each case moves the balance clearly: through the static filters or through the dynamic stage.
    EXPECT_TRUE (std::abs (expected) > 1.0 || c.extraMaxDb < -1.0) << expected;
    EXPECT_GT (change, expected + c.extraMinDb) << "static filters alone give " << expected << " dB";
    EXPECT_LT (change, expected + c.extraMaxDb) << "static filters alone give " << expected << " dB";
}

INSTANTIATE_TEST_SUITE_P (ChainStages, ToneBalance, testing::ValuesIn (balanceCases), caseName<BalanceCase>);

//==============================================================================
/** A tone in, and a harmonic the chain adds to it. */
struct HarmonicCase
{
    const char* name;
    double rate;
    float finish;
    double fundamentalHz, harmonicHz;
    float amplitude;
    double seconds;
    double minDb, maxDb; ///< harmonic against the fundamental at the output
};

std::ostream& operator<< (std::ostream& os, const HarmonicCase& c)
{
    return os << c.name << " at " << c.rate << " Hz";
}

class AddedHarmonic : public EngineFixtureWith<HarmonicCase>
{
};

const HarmonicCase harmonicCases[]{
    // WEIGHT: the second harmonic of the low band at weightLevel x 0.5 (-24 dB), shaped by its
    // 80 Hz shelf and lowered by what TIGHTEN takes. SATURATE alone gives about -75 dB.
    {"WEIGHT adds the second harmonic of the bass", 44100.0, 5.0f, 60.0, 120.0, 0.1f, 0.6, -36.0, -24.0},
    {"WEIGHT adds the second harmonic of the bass", 96000.0, 5.0f, 60.0, 120.0, 0.1f, 0.6, -36.0, -24.0},
    // Density: the soft cubic adds a third harmonic once its weight has grown (1 s).
    {"density adds a third harmonic to a quiet passage", 48000.0, 5.0f, 1000.0, 3000.0, 0.4f, 1.5, -50.0, -30.0},
    {"density adds a third harmonic to a quiet passage", 88200.0, 5.0f, 1000.0, 3000.0, 0.4f, 1.5, -50.0, -30.0},
};

TEST_P (AddedHarmonic, theHarmonicStandsAtItsLevel)
{
    const auto& c = GetParam();
    auto engine = makeEngine (c.rate, c.finish);
    Stereo audio (samplesIn (c.seconds, c.rate));
    audio.addSine (c.fundamentalHz, c.rate, c.amplitude);
    run (*engine, audio);

    const int from = audio.size() - samplesIn (0.25, c.rate), to = audio.size();
    const auto out = audio.mid();
    const double level = dB (toneAmplitude (out, c.harmonicHz, c.rate, from, to) /
                             toneAmplitude (out, c.fundamentalHz, c.rate, from, to));
    EXPECT_GT (level, c.minDb);
    EXPECT_LT (level, c.maxDb);
}

INSTANTIATE_TEST_SUITE_P (ChainStages, AddedHarmonic, testing::ValuesIn (harmonicCases), caseName<HarmonicCase>);

//==============================================================================
/** TIGHTEN activity (0.25 per dB of its amount) after every call of 16 samples. */
std::vector<float> tightenActivityOf (mz48::Engine& engine, Stereo& audio)
{
    std::vector<float> activity;
    for (int offset = 0; offset < audio.size(); offset += 16)
    {
        engine.process (audio.left.data() + offset, audio.right.data() + offset, std::min (16, audio.size() - offset));
        activity.push_back (engine.getStageActivity()[0]);
    }
    return activity;
}

/** A 60 Hz burst faded in over 10 ms from `start`, with or without a 3 ms click at 3 kHz on top.
    The burst is quiet enough (-34 dBFS) that it leaves nothing in the click band of its own. */
Stereo lowBurst (double rate, int start, bool withClick)
{
    Stereo audio (start + samplesIn (0.3, rate));
    audio.addSine (60.0, rate, 0.02f, false, start, samplesIn (0.01, rate));
    for (int j = 0; withClick && j < samplesIn (0.003, rate); ++j)
    {
        const auto x = 0.5f * static_cast<float> (std::sin (twoPi * 3000.0 * j / rate));
        audio.left[static_cast<size_t> (start + j)] += x;
        audio.right[static_cast<size_t> (start + j)] += x;
    }
    return audio;
}

class TransientHold : public EngineFixtureWith<double>
{
};

TEST_P (TransientHold, aKickHoldsTightenWhileABareLowBurstDoesNot)
{
    const double rate = GetParam();
    const int start = samplesIn (0.05, rate);
    const auto activityAt = [rate, start] (const std::vector<float>& a, double seconds)
    { return a[static_cast<size_t> ((start + samplesIn (seconds, rate)) / 16)]; };

    auto kickEngine = makeEngine (rate, 5.0f);
    auto kick = lowBurst (rate, start, true);
    const auto held = tightenActivityOf (*kickEngine, kick);

    auto burstEngine = makeEngine (rate, 5.0f);
    auto burst = lowBurst (rate, start, false);
    const auto bare = tightenActivityOf (*burstEngine, burst);

    // Without a click TIGHTEN reacts to the burst at once.
    EXPECT_GT (activityAt (bare, 0.03), 0.05f);
    // After a click it holds still for the hold (80 ms here: the burst does not fall away) ...
    for (double t = 0.0; t < 0.07; t += 0.005)
        EXPECT_EQ (activityAt (held, t), 0.0f) << "at " << t << " s";
    // ... and then goes to work.
    EXPECT_GT (activityAt (held, 0.12), 0.05f);
}

INSTANTIATE_TEST_SUITE_P (ChainStages, TransientHold, testing::Values (44100.0, 192000.0));

} // namespace
