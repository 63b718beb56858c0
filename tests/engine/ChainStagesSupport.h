#pragma once

#include "engine/Biquad.h"
#include "engine/Engine.h"
#include "engine/StageSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

/** Signals and measurements for the tests of the chain's stages, all through the engine's
    inputs and outputs: its controls, process(), the stage activities and the report. */
namespace chainstages
{

constexpr double twoPi = 6.283185307179586;

/** The rates users run. */
constexpr double userRates[]{44100.0, 48000.0, 88200.0, 96000.0, 192000.0};

/** An engine as the processor runs it (its learned level pinned at unity, so that the chain
    works on the input as given), at a "finish" and "balance". */
inline std::unique_ptr<mz48::Engine> makeEngine (double rate, float finish, float balance = 0.0f)
{
    auto engine = std::make_unique<mz48::Engine>();
    engine->prepare (rate, 512);
    engine->lockLearnedLevel (0.0f, -18.0f);
    engine->finish = finish;
    engine->balance = balance;
    return engine;
}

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

inline double dB (double ratio)
{
    return 20.0 * std::log10 (ratio);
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

/** Samples in a number of seconds. */
inline int samplesIn (double seconds, double rate)
{
    return static_cast<int> (seconds * rate);
}

/** A table-driven test of a stage, run under flush-to-zero as the processor runs the engine. */
template <typename Case> class ChainStageTest : public testing::TestWithParam<Case>
{
protected:
    juce::ScopedNoDenormals noDenormals;
};

/** A test name from a case's `name` and its index. */
template <typename Case> std::string caseName (const testing::TestParamInfo<Case>& info)
{
    std::string name = std::to_string (info.index) + "_";
    for (const char* p = info.param.name; *p != '\0'; ++p)
        name += std::isalnum (static_cast<unsigned char> (*p)) != 0 ? *p : '_';
    return name;
}

} // namespace chainstages
