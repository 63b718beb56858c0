#pragma once

// The engine tests' fixture: engines made as the processor runs them, the signals fed to them
// and the measurements of what comes out, all under flush-to-zero.

#include "engine/Biquad.h"
#include "engine/Engine.h"
#include "engine/StageSettings.h"
#include "support/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace enginetests
{
using testsignals::noise;
using testsignals::sine;

inline constexpr double twoPi = 6.283185307179586;

/** How close to 1 the guard's release gets in single precision: once a step of
    (1 - gain) x (1 - c(15 ms)) falls below half an ulp the gain stops 2e-5 short (0.0002 dB). */
inline constexpr float releaseResidue = 5e-5f;

/** What WEIGHT leaves in digital silence: its harmonic source is -level with level scaled
    by the 1e-6 rms floor; the clamp lets through only additions below 1e-9, which the
    makeup and auto gain raise at most fivefold (below -160 dBFS). */
inline constexpr float silenceResidue = 1e-8f;

/** Samples in each call of the generated runs below, and the call size the metering engine
    is prepared for. */
inline constexpr int meteringCall = 1024;

/** An engine whose learner starts from nothing: prepared for a rate and a largest call, the
    inputs at their defaults. */
inline std::unique_ptr<mz48::Engine> makeLearningEngine (double rate, int blockSize = 512)
{
    auto engine = std::make_unique<mz48::Engine>();
    engine->prepare (rate, blockSize);
    return engine;
}

/** An engine as the processor runs it, its learned level pinned at unity (so that the chain
    works on the input as given and every run is deterministic), at a "finish" and "balance". */
inline std::unique_ptr<mz48::Engine> makeEngine (double rate, float finish, float balance = 0.0f, int blockSize = 512)
{
    auto engine = makeLearningEngine (rate, blockSize);
    engine->lockLearnedLevel (0.0f, -18.0f);
    engine->finish = finish;
    engine->balance = balance;
    return engine;
}

/** An engine for the meters: "finish" 0 leaves the chain an exact delay, so the output-side
    meters see the input. */
inline std::unique_ptr<mz48::Engine> makeMeteringEngine (double rate = 48000.0, float finish = 0.0f)
{
    return makeEngine (rate, finish, 0.0f, meteringCall);
}

//==============================================================================
/** Two channels of audio. */
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (int length) : left (static_cast<size_t> (length)), right (static_cast<size_t> (length)) {}
    int size() const { return static_cast<int> (left.size()); }

    /** (L + R) / 2 or (L - R) / 2. */
    std::vector<float> mid() const { return combine (1.0f); }
    std::vector<float> side() const { return combine (-1.0f); }

    /** Adds a sine (from sample `from` on, phase 0 there) to the mid (L = R) or the side (L = -R),
        optionally faded in over `fade` samples so that its start carries no broadband click. */
    void addSine (double frequency, double rate, float amplitude, bool onSide = false, int from = 0, int fade = 0)
    {
        for (int i = from; i < size(); ++i)
        {
            const double envelope =
                i - from < fade ? std::pow (std::sin (0.5 * 3.141592653589793 * (i - from) / fade), 2.0) : 1.0;
            const auto x = amplitude * static_cast<float> (envelope * std::sin (twoPi * frequency * (i - from) / rate));
            left[static_cast<size_t> (i)] += x;
            right[static_cast<size_t> (i)] += onSide ? -x : x;
        }
    }

private:
    std::vector<float> combine (float sign) const
    {
        std::vector<float> out (left.size());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (left[i] + sign * right[i]) * 0.5f;
        return out;
    }
};

/** Runs the audio through the engine in place, in calls of `callLength` samples. */
inline void run (mz48::Engine& engine, Stereo& audio, int callLength = 512)
{
    for (int offset = 0; offset < audio.size(); offset += callLength)
    {
        const int n = std::min (callLength, audio.size() - offset);
        engine.process (audio.left.data() + offset, audio.right.data() + offset, n);
    }
}

/** Runs the audio through the engine, its last 32 samples in a call of their own: the stage
    activities then show the stages' state at the end of the audio. */
inline void runToTheEnd (mz48::Engine& engine, Stereo& audio)
{
    const int last = std::max (0, audio.size() - 32);
    for (int offset = 0; offset < last; offset += 512)
    {
        const int n = std::min (512, last - offset);
        engine.process (audio.left.data() + offset, audio.right.data() + offset, n);
    }
    engine.process (audio.left.data() + last, audio.right.data() + last, audio.size() - last);
}

using Generator = std::function<void (int i, float& left, float& right)>;

/** Runs `seconds` of a generated signal through the engine in calls of meteringCall samples. */
inline void run (mz48::Engine& engine, double seconds, const Generator& generate)
{
    const int n = static_cast<int> (seconds * engine.getSampleRate());
    std::vector<float> left (meteringCall), right (meteringCall);
    for (int offset = 0; offset < n; offset += meteringCall)
    {
        const int count = std::min (meteringCall, n - offset);
        for (int i = 0; i < count; ++i)
            generate (offset + i, left[static_cast<size_t> (i)], right[static_cast<size_t> (i)]);
        engine.process (left.data(), right.data(), count);
    }
}

/** Samples in a number of seconds. */
inline int samplesIn (double seconds, double rate)
{
    return static_cast<int> (seconds * rate);
}

//==============================================================================
inline double dB (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

/** Amplitude of one frequency over samples [from, to), by correlation in double. */
inline double amplitudeAt (const std::vector<float>& x, double frequency, double rate, size_t from, size_t to)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double phase = twoPi * frequency * static_cast<double> (i) / rate;
        re += x[i] * std::cos (phase);
        im += x[i] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / static_cast<double> (to - from);
}

/** Amplitude of one frequency in samples [from, to), Hann-windowed so that a strong tone
    elsewhere does not leak into it. */
inline double toneAmplitude (const std::vector<float>& x, double frequency, double rate, int from, int to)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const int length = to - from;
    for (int i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * (i + 0.5) / length);
        const double phase = twoPi * frequency * (from + i) / rate;
        const double v = w * x[static_cast<size_t> (from + i)];
        re += v * std::cos (phase);
        im += v * std::sin (phase);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (to - from));
}

/** Largest magnitude in samples [from, to) of both channels. */
inline float peakOf (const Stereo& audio, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max (
            {peak, std::abs (audio.left[static_cast<size_t> (i)]), std::abs (audio.right[static_cast<size_t> (i)])});
    return peak;
}

/** Mean of samples [from, to). */
inline double meanOf (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += x[static_cast<size_t> (i)];
    return sum / (to - from);
}

/** Response of a designed section at a frequency. */
inline std::complex<double> responseOf (const mz48::Biquad& s, double frequency, double rate)
{
    const std::complex<double> z1 = std::polar (1.0, -twoPi * frequency / rate);
    const std::complex<double> z2 = z1 * z1;
    return (double (s.b0) + double (s.b1) * z1 + double (s.b2) * z2) / (1.0 + double (s.a1) * z1 + double (s.a2) * z2);
}

/** Gain in dB, at a frequency on the mid or the side, of the chain's static filters at a
    "finish" and "balance": the subsonic high-pass, the 100 Hz and 320 Hz bells, the side low
    cut, the 7 kHz shelf and the DC blocker after SATURATE, each with its mix. The dynamic
    stages rest for a quiet, steady signal and the broadband gains cancel in a ratio of two
    tones. */
inline double staticPathDb (float finish, float balance, double frequency, double rate, bool onSide)
{
    using namespace mz48;
    const auto settings = stageSettingsFor (finish, balance);
    const auto mixed = [] (std::complex<double> h, double mix) { return 1.0 + (h - 1.0) * mix; };

    Biquad section;
    designHighPass (section, rate, 25.0, 0.70710678);
    auto h = mixed (responseOf (section, frequency, rate), settings.subsonicMix);
    if (std::abs (settings.lowBellDb) >= 0.005f)
    {
        designPeakingBell (section, rate, 100.0, 0.8, settings.lowBellDb);
        h *= responseOf (section, frequency, rate);
    }
    if (std::abs (settings.mudCutDb) >= 0.005f)
    {
        designPeakingBell (section, rate, 320.0, 0.7, settings.mudCutDb);
        h *= responseOf (section, frequency, rate);
    }
    if (onSide)
    {
        designHighPass (section, rate, 130.0, 0.70710678);
        const auto cut = responseOf (section, frequency, rate);
        h *= mixed (cut * cut, settings.sideLowCutMix);
    }
    designHighShelf (section, rate, 7000.0, onSide ? settings.shineSideDb : settings.shineMidDb, 0.6);
    h *= responseOf (section, frequency, rate);

    const double pole = std::exp (-twoPi * 5.0 / rate);
    const std::complex<double> z1 = std::polar (1.0, -twoPi * frequency / rate);
    const double dcMix = std::clamp (settings.saturationDrive / 0.0005f, 0.0f, 1.0f);
    h *= mixed ((1.0 - z1) / (1.0 - pole * z1), dcMix);
    return dB (std::abs (h));
}

//==============================================================================
/** Runs each test under flush-to-zero, as the processor runs the engine. */
class EngineFixture : public testing::Test
{
protected:
    juce::ScopedNoDenormals noDenormals;
};

/** The fixture for a table of cases. */
template <typename Case> class EngineFixtureWith : public EngineFixture, public testing::WithParamInterface<Case>
{
};

/** A test name from a case's `name` and its index. */
template <typename Case> std::string caseName (const testing::TestParamInfo<Case>& info)
{
    std::string name = std::to_string (info.index) + "_";
    for (const char* p = info.param.name; *p != '\0'; ++p)
        name += std::isalnum (static_cast<unsigned char> (*p)) != 0 ? *p : '_';
    return name;
}

} // namespace enginetests
