#include "engine/chain/StereoSection.h"

#include "engine/chain/StageTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace stagetests;

namespace
{
/** Largest step between neighbouring samples of x from index `from` on. */
float largestStep (const std::vector<float>& x, size_t from)
{
    float largest = 0.0f;
    for (size_t n = std::max<size_t> (from, 1); n < x.size(); ++n)
        largest = std::max (largest, std::abs (x[n] - x[n - 1]));
    return largest;
}

struct Bell
{
    double rate;
    void operator() (mz48::StereoSection& section, float gainDb) const
    {
        section.design (gainDb,
                        [this, gainDb] (mz48::Biquad& s) { mz48::designPeakingBell (s, rate, 100.0, 0.8, gainDb); });
    }
};

TEST (StereoSection, aRedesignInMidStreamKeepsTheStatesSoTheOutputDoesNotJump)
{
    // A low-pass moved from 200 to 300 Hz under a 100 Hz tone: with the states kept the output
    // moves no faster than the tone itself; cleared states at the same moment would make it jump.
    const double rate = 48000.0;
    const auto lowPass = [rate] (mz48::StereoSection& section, double hz)
    { section.design (1.0f, [rate, hz] (mz48::Biquad& s) { mz48::designLowPass (s, rate, hz, 0.70710678); }); };
    const auto in = testsignals::sine (4800, 100.0, rate, 0.5f);
    const auto run = [&] (bool clearAtTheMove)
    {
        mz48::StereoSection section;
        lowPass (section, 200.0);
        std::vector<float> out;
        for (size_t n = 0; n < in.size(); ++n)
        {
            if (n == 2400)
            {
                lowPass (section, 300.0);
                if (clearAtTheMove)
                    section.clearStates();
            }
            float left = in[n], right = in[n];
            section.process (left, right);
            out.push_back (left);
        }
        return out;
    };
    const float toneStep = largestStep (in, 0);
    EXPECT_LT (largestStep (run (false), 1200), 2.0f * toneStep);
    EXPECT_GT (largestStep (run (true), 1200), 10.0f * toneStep);
}

TEST (StereoSection, atZeroDecibelsItIsBypassedAndComesBackFromRest)
{
    const double rate = 48000.0;
    const Bell bell{rate};
    mz48::StereoSection section, fresh;
    bell (section, 6.0f);
    bell (fresh, 6.0f);
    const auto in = testsignals::sine (960, 100.0, rate, 0.5f);
    for (const float x : in)
    {
        float left = x, right = -x;
        section.process (left, right);
    }
    section.design (0.0f, [] (mz48::Biquad&) {}); // coefficients kept, applied gain 0
    float left = 0.25f, right = -0.25f;
    EXPECT_FALSE (section.process (left, right));
    EXPECT_EQ (left, 0.25f);
    EXPECT_EQ (right, -0.25f);

    // Back at 6 dB: the same output as a section that never ran.
    bell (section, 6.0f);
    for (const float x : in)
    {
        float l1 = x, r1 = -x, l2 = x, r2 = -x;
        EXPECT_TRUE (section.process (l1, r1));
        fresh.process (l2, r2);
        ASSERT_EQ (l1, l2);
        ASSERT_EQ (r1, r2);
    }
}

} // namespace
