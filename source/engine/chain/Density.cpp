/*
 * Turns 30, 1 and 3 seconds into per-sample coefficients; reset clears the followers but keeps
 * those coefficients and the current density amount.
 */
#include "engine/chain/Density.h"

#include "engine/Biquad.h"

namespace mz48
{

void Density::prepare (double sampleRate) noexcept
{
    holdDecayCoeff = onePoleCoefficient (30.0, sampleRate);
    densityWeightCoeff = onePoleCoefficient (1.0, sampleRate);
    densityPowerCoeff = onePoleCoefficient (3.0, sampleRate);
}

void Density::reset() noexcept
{
    densityHold = densityWeight = densityPrePower = densityPostPower = 0.0f;
}

} // namespace mz48
