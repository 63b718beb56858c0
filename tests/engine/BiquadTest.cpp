#include "engine/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace
{
using mz48::Biquad;

constexpr double pi = 3.14159265358979323846;

/** Gain in dB of a section at a frequency, from its stored coefficients. */
double responseDb (const Biquad& s, double sampleRate, double frequency)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    const auto h =
        (double (s.b0) + double (s.b1) * z1 + double (s.b2) * z2) / (1.0 + double (s.a1) * z1 + double (s.a2) * z2);
    return 20.0 * std::log10 (std::abs (h));
}

/** Steady-state gain in dB of a sine run through the processing form itself. */
double measuredGainDb (Biquad s, double sampleRate, double frequency)
{
    const int settle = static_cast<int> (sampleRate); // one second
    const int length = static_cast<int> (sampleRate);
    double sumIn = 0.0, sumOut = 0.0;
    for (int i = 0; i < settle + length; ++i)
    {
        const auto x = static_cast<float> (std::sin (2.0 * pi * frequency * i / sampleRate));
        const float y = s.process (x);
        if (i >= settle)
        {
            sumIn += double (x) * x;
            sumOut += double (y) * y;
        }
    }
    return 10.0 * std::log10 (sumOut / sumIn);
}

bool isStable (const Biquad& s)
{
    // The stability triangle of a second-order denominator 1 + a1 z^-1 + a2 z^-2.
    return std::abs (s.a2) < 1.0f && std::abs (s.a1) < 1.0f + s.a2;
}

struct ResponseCase
{
    const char* name;
    std::function<void (Biquad&, double)> design; // (section, sample rate)
    double sampleRate;
    double frequency;  ///< where the response is checked, Hz
    double expectedDb; ///< from the analogue prototype (the bilinear designs match it at the corner)
};

// Expected values: a 2nd-order low- or high-pass has gain Q at its corner (Q 0.7071 = -3.0103 dB);
// the band-pass peaks at 0 dB; a bell reaches its full gain at the centre; an RBJ shelf passes
// half its dB gain at the corner and its full gain far into the shelf.
const std::vector<ResponseCase>& responseCases()
{
    static const std::vector<ResponseCase> cases{
        {"low-pass corner", [] (Biquad& s, double fs) { mz48::designLowPass (s, fs, 120.0, 0.70710678); }, 48000.0,
         120.0, -3.0103},
        {"low-pass pass band", [] (Biquad& s, double fs) { mz48::designLowPass (s, fs, 120.0, 0.70710678); }, 48000.0,
         5.0, 0.0},
        {"low-pass Q 1.3066", [] (Biquad& s, double fs) { mz48::designLowPass (s, fs, 190.0, 1.30656296); }, 44100.0,
         190.0, 20.0 * std::log10 (1.30656296)},
        {"low-pass stop band", [] (Biquad& s, double fs) { mz48::designLowPass (s, fs, 100.0, 0.70710678); }, 48000.0,
         1000.0, -39.5},
        {"high-pass corner", [] (Biquad& s, double fs) { mz48::designHighPass (s, fs, 130.0, 0.70710678); }, 48000.0,
         130.0, -3.0103},
        {"high-pass pass band", [] (Biquad& s, double fs) { mz48::designHighPass (s, fs, 25.0, 0.70710678); }, 48000.0,
         2000.0, 0.0},
        {"high-pass Q 0.5", [] (Biquad& s, double fs) { mz48::designHighPass (s, fs, 38.0, 0.5); }, 48000.0, 38.0,
         -6.0206},
        {"band-pass peak", [] (Biquad& s, double fs) { mz48::designBandPass (s, fs, 3400.0, 2.0); }, 48000.0, 3400.0,
         0.0},
        {"bell +6 dB centre", [] (Biquad& s, double fs) { mz48::designPeakingBell (s, fs, 100.0, 0.8, 6.0); }, 48000.0,
         100.0, 6.0},
        {"bell -4 dB centre", [] (Biquad& s, double fs) { mz48::designPeakingBell (s, fs, 4600.0, 1.2, -4.0); },
         96000.0, 4600.0, -4.0},
        {"bell far away", [] (Biquad& s, double fs) { mz48::designPeakingBell (s, fs, 320.0, 0.7, -2.0); }, 48000.0,
         10.0, 0.0},
        {"high shelf corner", [] (Biquad& s, double fs) { mz48::designHighShelf (s, fs, 7000.0, 6.0, 0.6); }, 48000.0,
         7000.0, 3.0},
        {"high shelf top", [] (Biquad& s, double fs) { mz48::designHighShelf (s, fs, 1681.0, 4.0, 1.0); }, 96000.0,
         30000.0, 4.0},
        {"high shelf bottom", [] (Biquad& s, double fs) { mz48::designHighShelf (s, fs, 7000.0, 9.0, 0.6); }, 48000.0,
         20.0, 0.0},
        {"low shelf corner", [] (Biquad& s, double fs) { mz48::designLowShelf (s, fs, 140.0, -4.0, 1.0); }, 48000.0,
         140.0, -2.0},
        {"low shelf bottom", [] (Biquad& s, double fs) { mz48::designLowShelf (s, fs, 80.0, -6.0, 1.0); }, 48000.0, 0.2,
         -6.0},
        {"low shelf top", [] (Biquad& s, double fs) { mz48::designLowShelf (s, fs, 80.0, -6.0, 1.0); }, 48000.0,
         10000.0, 0.0},
    };
    return cases;
}
} // namespace

TEST (Biquad, designsMatchTheirAnalogueResponse)
{
    for (const auto& c : responseCases())
    {
        SCOPED_TRACE (c.name);
        Biquad s;
        c.design (s, c.sampleRate);
        // A stop-band figure is only an upper bound; everything else matches to the rounding of the
        // float coefficients (worst near DC, where the poles crowd towards 1).
        if (c.expectedDb <= -39.5)
            EXPECT_LT (responseDb (s, c.sampleRate, c.frequency), c.expectedDb);
        else
            EXPECT_NEAR (responseDb (s, c.sampleRate, c.frequency), c.expectedDb, 0.02);
    }
}

TEST (Biquad, processingFormRunsTheDesignedResponse)
{
    for (const auto& c : responseCases())
    {
        if (c.expectedDb <= -39.5 || c.frequency < 20.0)
            continue; // too slow to settle in one second or too deep to measure on a short sine
        SCOPED_TRACE (c.name);
        Biquad s;
        c.design (s, c.sampleRate);
        EXPECT_NEAR (measuredGainDb (s, c.sampleRate, c.frequency), c.expectedDb, 0.02);
    }
}

TEST (Biquad, unityAndZeroGainAtDc)
{
    Biquad lowPass, highPass;
    mz48::designLowPass (lowPass, 48000.0, 120.0, 0.70710678);
    mz48::designHighPass (highPass, 48000.0, 120.0, 0.70710678);
    EXPECT_NEAR (lowPass.b0 + lowPass.b1 + lowPass.b2, 1.0f + lowPass.a1 + lowPass.a2, 1e-6f);
    EXPECT_NEAR (highPass.b0 + highPass.b1 + highPass.b2, 0.0f, 1e-6f);
}

TEST (Biquad, zeroDbShelvesAndBellsPassUnchanged)
{
    Biquad sections[3];
    mz48::designHighShelf (sections[0], 48000.0, 7000.0, 0.0, 0.6);
    mz48::designLowShelf (sections[1], 48000.0, 140.0, 0.0, 1.0);
    mz48::designPeakingBell (sections[2], 48000.0, 2500.0, 1.2, 0.0);
    for (auto& s : sections)
    {
        EXPECT_FLOAT_EQ (s.b0, 1.0f);
        EXPECT_FLOAT_EQ (s.b1, s.a1);
        EXPECT_FLOAT_EQ (s.b2, s.a2);
        for (int i = 0; i < 64; ++i)
        {
            const float x = std::sin (0.37f * static_cast<float> (i));
            EXPECT_NEAR (s.process (x), x, 1e-6f);
        }
    }
}

TEST (Biquad, defaultSectionIsTheIdentity)
{
    Biquad s;
    for (const float x : {1.0f, -0.5f, 0.25f, 3.0f, 0.0f})
        EXPECT_EQ (s.process (x), x);
    EXPECT_EQ (s.z1, 0.0f);
    EXPECT_EQ (s.z2, 0.0f);
}

TEST (Biquad, redesignKeepsTheStates)
{
    Biquad s;
    mz48::designLowPass (s, 48000.0, 1000.0, 0.70710678);
    for (int i = 0; i < 100; ++i)
        s.process (1.0f);
    const float z1 = s.z1, z2 = s.z2;
    mz48::designLowPass (s, 48000.0, 1200.0, 0.70710678);
    EXPECT_EQ (s.z1, z1);
    EXPECT_EQ (s.z2, z2);
    // A settled DC input continues without a step through the new design.
    EXPECT_NEAR (s.process (1.0f), 1.0f, 0.01f); // a cleared section would start near b0 = 0.004
}

TEST (Biquad, frequenciesAtOrAboveNyquistAreCappedAndStable)
{
    for (const double fs : {8000.0, 11025.0, 14000.0, 22050.0})
    {
        for (const double f : {4600.0, 5000.0, 7000.0, 20000.0})
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz rate, " << f << " Hz design");
            Biquad designs[6];
            mz48::designLowPass (designs[0], fs, f, 0.70710678);
            mz48::designHighPass (designs[1], fs, f, 0.70710678);
            mz48::designBandPass (designs[2], fs, f, 2.0);
            mz48::designPeakingBell (designs[3], fs, f, 1.2, -4.0);
            mz48::designHighShelf (designs[4], fs, f, 9.0, 0.6);
            mz48::designLowShelf (designs[5], fs, f, 1.5, 1.0);
            for (auto& s : designs)
                EXPECT_TRUE (isStable (s));

            // Above the cap the design is the one at 0.45 x rate.
            const double used = std::min (f, 0.45 * fs);
            EXPECT_NEAR (responseDb (designs[0], fs, used), -3.0103, 0.01);
            EXPECT_NEAR (responseDb (designs[2], fs, used), 0.0, 0.01);
            EXPECT_NEAR (responseDb (designs[3], fs, used), -4.0, 0.01);
        }
    }
}

TEST (Biquad, onePoleAndDbConventions)
{
    EXPECT_FLOAT_EQ (mz48::onePoleCoefficient (0.02, 48000.0), static_cast<float> (std::exp (-1.0 / 960.0)));
    for (const float db : {-24.0f, -6.0f, 0.0f, 3.0f, 12.0f})
        EXPECT_NEAR (mz48::dbToGain (db), std::pow (10.0f, db / 20.0f), 1e-5f * std::pow (10.0f, db / 20.0f));
}
