// The two soft clips after the engine, with known signals: where each bends, and how far, for
// both bounce targets and at the rates users run.

#include "core/SoftClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** One clip of one bounce target: its knee and asymptote as the product defines them. */
struct Knee
{
    const char* name;
    bool mastering;
    double knee;
    double asymptote;
};

const Knee oversampledKnees[] = {{"streaming", false, 0.716106, 0.851093}, {"mastering", true, 0.891204, 0.911963}};
const Knee baseRateKnees[] = {{"streaming", false, 0.866071, 0.881049}, {"mastering", true, 0.928012, 0.944061}};

/** The clip's curve: unchanged up to the knee, then a tanh towards the asymptote. */
double clipped (double x, const Knee& k)
{
    const double magnitude = std::abs (x);
    if (magnitude <= k.knee)
        return x;
    const double range = k.asymptote - k.knee;
    return std::copysign (k.knee + range * std::tanh ((magnitude - k.knee) / range), x);
}

/** Levels around the knee: just under it, a quarter and a whole range above, full scale and beyond. */
std::vector<double> levelsAround (const Knee& k)
{
    const double range = k.asymptote - k.knee;
    return {0.5 * k.knee, 0.998 * k.knee, k.knee + 0.25 * range, k.knee + range, 1.0, 2.0, -(k.knee + 0.5 * range)};
}
} // namespace

TEST (SoftClipper, theBaseRateClipBendsAtItsKneeForBothTargets)
{
    for (const auto& k : baseRateKnees)
    {
        const auto levels = levelsAround (k);
        std::vector<float> left, right;
        for (const double level : levels)
        {
            left.push_back (static_cast<float> (level));
            right.push_back (static_cast<float> (-level));
        }

        nolq::SoftClipper::clipBaseRate (left.data(), right.data(), static_cast<int> (left.size()),
                                         nolq::ceilingPairFor (k.mastering));

        for (size_t i = 0; i < levels.size(); ++i)
        {
            SCOPED_TRACE (juce::String (k.name) + " at " + juce::String (levels[i], 6));
            EXPECT_NEAR (left[i], clipped (levels[i], k), 2.0e-6);
            EXPECT_NEAR (right[i], -clipped (levels[i], k), 2.0e-6);
        }
    }
}

class SoftClipperAtRate : public ::testing::TestWithParam<double>
{
};

TEST_P (SoftClipperAtRate, aSteadyLevelBendsAtTheOversampledKneeForBothTargets)
{
    // A steady level passes the oversampler's filters unchanged once they have settled, so what
    // comes out is the oversampled clip's curve; it never reaches the base-rate knee.
    constexpr int chunk = 512;
    constexpr int settle = 16;
    for (const auto& k : oversampledKnees)
        for (const double level : levelsAround (k))
        {
            SCOPED_TRACE (juce::String (k.name) + " at " + juce::String (level, 6));
            nolq::SoftClipper clipper;
            clipper.prepare (GetParam(), chunk);
            std::vector<float> left (chunk), right (chunk);
            for (int i = 0; i < settle; ++i)
            {
                std::fill (left.begin(), left.end(), static_cast<float> (level));
                std::fill (right.begin(), right.end(), static_cast<float> (-level));
                clipper.process (left.data(), right.data(), chunk, nolq::ceilingPairFor (k.mastering));
            }
            EXPECT_NEAR (left.back(), clipped (level, k), 1.0e-5);
            EXPECT_NEAR (right.back(), -clipped (level, k), 1.0e-5);
        }
}

INSTANTIATE_TEST_SUITE_P (Rates, SoftClipperAtRate, ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                          [] (const auto& rate) { return std::to_string (static_cast<int> (rate.param)); });
