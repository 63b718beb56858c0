#pragma once

#include "engine/Engine.h"
#include "support/EngineTestPeer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace enginetests
{
inline constexpr double twoPi = 6.283185307179586;

inline float dB (double linear)
{
    return static_cast<float> (20.0 * std::log10 (linear));
}

/** An engine under flush-to-zero with the learned level pinned; "finish" 0 leaves the chain
    an exact delay, so the output-side meters see the input. */
class MeasurementsTest : public testing::Test
{
protected:
    std::unique_ptr<mz48::Engine> makeEngine (double rate = 48000.0, float finish = 0.0f)
    {
        auto e = std::make_unique<mz48::Engine>();
        e->prepare (rate, 1024);
        e->lockLearnedLevel (0.0f, -18.0f);
        e->finish = finish;
        return e;
    }

    using Generator = std::function<void (int i, float& left, float& right)>;

    /** Runs `seconds` of a generated signal through Engine::process in 1024-sample calls. */
    static void run (mz48::Engine& e, double seconds, const Generator& generate)
    {
        const int n = static_cast<int> (seconds * e.getSampleRate());
        std::vector<float> left (1024), right (1024);
        for (int offset = 0; offset < n; offset += 1024)
        {
            const int count = std::min (1024, n - offset);
            for (int i = 0; i < count; ++i)
                generate (offset + i, left[static_cast<size_t> (i)], right[static_cast<size_t> (i)]);
            e.process (left.data(), right.data(), count);
        }
    }

    juce::ScopedNoDenormals noDenormals;
    std::unique_ptr<mz48::Engine> engine = makeEngine();
};
} // namespace enginetests
