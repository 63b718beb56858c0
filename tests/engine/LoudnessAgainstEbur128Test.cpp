#include "engine/EngineFixture.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

// The engine's integrated loudness against libebur128's BS.1770-4 meter. The engine's
// K-weighting is an RBJ high shelf (1681 Hz, +4 dB, S 1) and an RBJ high-pass (38 Hz, Q 0.5),
// close to but not the same as BS.1770's pre-filter: it lifts 1 kHz by 0.44 dB instead of
// 0.70 dB and 2 kHz by 2.66 dB instead of 3.07 dB, so on steady signals it reads 0.26 LU low
// on a 1 kHz sine and 0.12 LU low on pink noise. Its 400 ms blocks do not overlap, while the
// reference's overlap by 75 %: where music starts after silence, or falls 20 dB, the
// reference also counts the blocks that straddle the edge, which lowers it by another 0.1 to
// 0.17 LU. Each case below states the offset (engine minus reference) it was measured at;
// the bound around it is there to catch any change in the meter.
namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

struct Stereo
{
    std::vector<float> left, right;

    void append (const Stereo& other)
    {
        left.insert (left.end(), other.left.begin(), other.left.end());
        right.insert (right.end(), other.right.begin(), other.right.end());
    }
};

Stereo sine (double seconds, double frequency, double peakDb)
{
    const auto n = static_cast<size_t> (seconds * rate);
    const double amplitude = std::pow (10.0, peakDb / 20.0);
    Stereo s{std::vector<float> (n), std::vector<float> (n)};
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] =
            static_cast<float> (amplitude * std::sin (twoPi * frequency * static_cast<double> (i) / rate));
    return s;
}

/** White noise through Paul Kellet's pink filter, scaled to an exact RMS. */
std::vector<float> pink (size_t n, double rmsDb, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> white (-1.0, 1.0);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<double> x (n);
    for (auto& y : x)
    {
        const double w = white (generator);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        y = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
    }

    double sum = 0.0;
    for (const double y : x)
        sum += y * y;
    const double scale = std::pow (10.0, rmsDb / 20.0) / std::sqrt (sum / static_cast<double> (n));
    std::vector<float> out (n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<float> (x[i] * scale);
    return out;
}

Stereo pinkStereo (double seconds, double rmsDb, unsigned seed)
{
    const auto n = static_cast<size_t> (seconds * rate);
    return {pink (n, rmsDb, seed), pink (n, rmsDb, seed + 1000)};
}

Stereo silence (double seconds)
{
    const auto n = static_cast<size_t> (seconds * rate);
    return {std::vector<float> (n), std::vector<float> (n)};
}

double referenceLoudness (const Stereo& s)
{
    ebur128_state* state = ebur128_init (2, static_cast<unsigned long> (rate), EBUR128_MODE_I);
    std::vector<float> interleaved (2 * s.left.size());
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        interleaved[2 * i] = s.left[i];
        interleaved[2 * i + 1] = s.right[i];
    }
    ebur128_add_frames_float (state, interleaved.data(), s.left.size());
    double lufs = 0.0;
    ebur128_loudness_global (state, &lufs);
    ebur128_destroy (&state);
    return lufs;
}

struct EngineLoudness
{
    float integratedLufs, inputPeakDb, plrDb;
};

EngineLoudness engineLoudness (Stereo s)
{
    const auto engine = enginetests::makeEngine (rate, 5.0f, 0.0f, 4096);
    engine->process (s.left.data(), s.right.data(), static_cast<int> (s.left.size()));
    return {engine->getLoudness().getIntegratedLufs(), engine->getLoudness().getInputPeakDb(),
            engine->getLoudness().getPlrDb()};
}

float samplePeakDb (const Stereo& s)
{
    float peak = 0.0f;
    for (size_t i = 0; i < s.left.size(); ++i)
        peak = std::max ({peak, std::abs (s.left[i]), std::abs (s.right[i])});
    return 20.0f * std::log10 (peak);
}

struct Case
{
    const char* name;
    Stereo (*make)();
    double measuredOffset; ///< engine minus reference, LU, as measured
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

Stereo sineCase()
{
    return sine (4.0, 1000.0, -23.0);
}

Stereo pinkCase()
{
    return pinkStereo (6.0, -20.0, 1);
}

Stereo pinkAfterSilenceCase()
{
    auto s = silence (10.0);
    s.append (pinkStereo (6.0, -20.0, 1));
    return s;
}

Stereo loudThenGatedCase()
{
    auto s = pinkStereo (4.0, -20.0, 2);
    s.append (pinkStereo (4.0, -40.0, 3));
    return s;
}

Stereo loudThenQuieterCase()
{
    auto s = pinkStereo (4.0, -20.0, 4);
    s.append (pinkStereo (4.0, -26.0, 5));
    return s;
}

class LoudnessAgainstEbur128 : public enginetests::EngineFixtureWith<Case>
{
};

using LoudnessGates = enginetests::EngineFixture;

/** LU either side of the measured offset. */
constexpr double offsetBound = 0.02;
} // namespace

TEST_P (LoudnessAgainstEbur128, integratedLoudnessAgreesWithinTheStatedOffset)
{
    const auto signal = GetParam().make();
    const double reference = referenceLoudness (signal);
    const auto measured = engineLoudness (signal);
    const double offset = measured.integratedLufs - reference;
    std::printf ("[ %s ] reference %.3f LUFS, engine %.3f LUFS, offset %+.3f LU\n", GetParam().name, reference,
                 static_cast<double> (measured.integratedLufs), offset);

    EXPECT_NEAR (offset, GetParam().measuredOffset, offsetBound);
    EXPECT_LT (std::abs (offset), 0.3) << "within 0.3 LU of BS.1770 in every case";
    EXPECT_FLOAT_EQ (measured.inputPeakDb, samplePeakDb (signal));
    EXPECT_FLOAT_EQ (measured.plrDb, measured.inputPeakDb - measured.integratedLufs);
}

INSTANTIATE_TEST_SUITE_P (Engine, LoudnessAgainstEbur128,
                          testing::Values (Case{"sine 1 kHz -23 dBFS", sineCase, -0.258},
                                           Case{"pink -20 dBFS rms", pinkCase, -0.118},
                                           Case{"pink after 10 s of silence", pinkAfterSilenceCase, -0.008},
                                           Case{"loud then 20 dB quieter", loudThenGatedCase, +0.053},
                                           Case{"loud then 6 dB quieter", loudThenQuieterCase, -0.115}));

TEST_F (LoudnessGates, aSilentIntroChangesNothing)
{
    const auto plain = engineLoudness (pinkCase());
    const auto withIntro = engineLoudness (pinkAfterSilenceCase());
    EXPECT_EQ (withIntro.integratedLufs, plain.integratedLufs);
}

TEST_F (LoudnessGates, aPassageUnderTheRelativeGateDoesNotLowerTheLoudness)
{
    const auto loudOnly = engineLoudness (pinkStereo (4.0, -20.0, 2));
    const auto withQuiet = engineLoudness (loudThenGatedCase());
    EXPECT_NEAR (withQuiet.integratedLufs, loudOnly.integratedLufs, 0.01f);

    const auto withLouderQuiet = engineLoudness (loudThenQuieterCase());
    EXPECT_LT (withLouderQuiet.integratedLufs, loudOnly.integratedLufs - 1.0f)
        << "6 dB under the loud part is above the gate and counts";
}
