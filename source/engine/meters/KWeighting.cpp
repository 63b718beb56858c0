/*
 * Designs the K-weighting in stage-major order: sections 0 and 1 take the shelf, 2 and 3 the
 * high-pass, matching the pairs process() runs.
 */
#include "engine/meters/KWeighting.h"

#include "engine/chain/Cascade.h"

namespace mz48
{

void KWeighting::prepare (double sampleRate) noexcept
{
    designCascade (sections, 2, [sampleRate] (Biquad& s) { designHighShelf (s, sampleRate, 1681.0, 4.0, 1.0); });
    designCascade (sections + 2, 2, [sampleRate] (Biquad& s) { designHighPass (s, sampleRate, 38.0, 0.5); });
    clearStates();
}

void KWeighting::clearStates() noexcept
{
    mz48::clearStates (sections);
}

} // namespace mz48
