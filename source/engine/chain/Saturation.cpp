/*
 * Derives the rate-dependent parts of the saturation and clears its filter memory, which process
 * then carries from sample to sample.
 */
#include "engine/chain/Saturation.h"

#include "engine/chain/Cascade.h"

#include <cmath>

namespace mz48
{

void Saturation::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // About 0.99935 at 48 kHz; set only here, so designFilters alone does not renew it.
    dcPole = static_cast<float> (std::exp (-6.283185307179586 * 5.0 / newSampleRate));
    designFilters();
    reset();
}

void Saturation::designFilters()
{
    const double fs = sampleRate;
    designCascade (saturationSplit, [fs] (Biquad& s) { designHighPass (s, fs, 150.0, 0.70710678); });
}

void Saturation::reset() noexcept
{
    clearStates (saturationSplit);
    for (int ch = 0; ch < 2; ++ch)
        dcInput[ch] = dcOutput[ch] = 0.0f;
}

} // namespace mz48
