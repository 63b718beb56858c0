#pragma once

#include <array>

namespace mz48
{

/** One third-octave band of the tone analyser: two identical double-precision band-pass
    sections in cascade (b1 = 0, b2 = -b0) and the band's energy sums. */
struct ToneBand
{
    double b0 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double state[2][2]{};        ///< [section][z1, z2]
    float centreHz = 0.0f;       ///< Hz
    bool enabled = false;        ///< the centre lies below 0.45 x the sample rate
    double blockEnergy = 0.0;    ///< sum of y^2 in the current tone block
    double smoothedEnergy = 0.0; ///< leaky sum of the block energies

    /** One sample through both sections (transposed direct form II, double). */
    double process (double x) noexcept
    {
        for (auto& s : state)
        {
            const double y = b0 * x + s[0];
            s[0] = s[1] - a1 * y;
            s[1] = -b0 * x - a2 * y;
            x = y;
        }
        return x;
    }
};

/** Bands of the tone analyser, 31.25 Hz to 16 kHz in third octaves. */
constexpr int numToneBands = 28;

/** Power average in dB of the band levels (dB) of the enabled bands whose centre lies in
    0.95 x lo .. 1.05 x hi (Hz); 0 when no band qualifies. */
double bandAverageDb (const ToneBand (&bands)[numToneBands], const std::array<double, numToneBands>& levels, double lo,
                      double hi);

} // namespace mz48
