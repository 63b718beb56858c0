#pragma once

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
};

} // namespace mz48
