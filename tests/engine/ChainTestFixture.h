#pragma once

#include "core/CeilingPair.h"
#include "engine/Engine.h"
#include "engine/SoftKneeReduction.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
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

/** The whole chain under flush-to-zero with the learned level pinned, as the processor runs it. */
class ChainTest : public testing::Test
{
protected:
    std::unique_ptr<mz48::Engine> makeEngine (float finish, double rate = 48000.0)
    {
        auto engine = std::make_unique<mz48::Engine>();
        engine->prepare (rate, 512);
        engine->lockLearnedLevel (0.0f, -18.0f);
        engine->finish = finish;
        return engine;
    }

    /** Amplitude of one frequency over samples [from, to), by correlation in double. */
    static double amplitudeAt (const std::vector<float>& x, double frequency, double rate, size_t from, size_t to)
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

    static double rms (const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += double (x[i]) * x[i];
        return std::sqrt (sum / static_cast<double> (to - from));
    }

    juce::ScopedNoDenormals noDenormals;
};
} // namespace enginetests
