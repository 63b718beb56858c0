/*
 * Prepares the mid/side compressor for a sample rate: the rate is stored first because the filter
 * design reads it back, and the reset comes last so that processing starts from silence and no
 * reduction.
 */
#include "engine/chain/Glue.h"

#include "engine/chain/Cascade.h"

namespace mz48
{

void Glue::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto c = [newSampleRate] (double t) { return onePoleCoefficient (t, newSampleRate); };
    glueDetectorCoeff = c (0.020);
    glueFastAttack = c (0.030);
    glueFastRelease = c (0.400);
    glueSlowAttack = c (0.090);
    glueSlowRelease = c (1.5);
    designFilters();
    reset();
}

void Glue::designFilters()
{
    const double fs = sampleRate;
    const double q = 0.70710678;
    // Both sections run in series on the side signal, so they share one design.
    designCascade (sideLowCut, [fs, q] (Biquad& s) { designHighPass (s, fs, 130.0, q); });
    designHighPass (glueHighPass, fs, 90.0, q);
}

void Glue::reset() noexcept
{
    clearStates (sideLowCut);
    glueHighPass.clearStates();
    glueDetector = glueFastDb = glueSlowDb = 0.0f;
}

} // namespace mz48
