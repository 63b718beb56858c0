/*
 * Turns 30, 1 and 3 seconds into per-sample coefficients, which depend on the rate and which reset
 * leaves untouched.
 */
#include "engine/chain/AutoGain.h"

#include "engine/Biquad.h"

namespace mz48
{

void AutoGain::prepare (double sampleRate) noexcept
{
    holdDecayCoeff = onePoleCoefficient (30.0, sampleRate);
    autoGainFallCoeff = onePoleCoefficient (1.0, sampleRate);
    autoGainRiseCoeff = onePoleCoefficient (3.0, sampleRate);
}

void AutoGain::reset() noexcept
{
    autoGainHold = 0.0f;
    autoGain = 1.0f;
}

} // namespace mz48
