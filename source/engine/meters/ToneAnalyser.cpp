/*
 * Gathers each enabled band's squared output over a block and, at the block's end, folds it into a
 * smoothed energy from which the figures are read. finishToneBlock decides whether a block counts
 * and how fast older ones fade, then analyseTone compares band levels with each other. The
 * energies are sums, not means, as a common scale cancels in those differences. A new rate needs
 * prepare before process, because coefficients, block length and decay depend on it.
 */
#include "engine/meters/ToneAnalyser.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mz48
{

void ToneAnalyser::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    toneBlockLength = std::max (1, static_cast<int> (std::round (0.4 * sampleRate)));
    // For 0.4 s blocks and 30 s this is exp(-0.4 / 30), about 0.987 per block.
    toneDecay = std::exp (-(toneBlockLength / sampleRate) / toneSmoothingSeconds);

    for (int i = 0; i < numToneBands; ++i)
    {
        auto& band = toneBands[i];
        // Band 15 sits at 1 kHz, band 0 at 31.25 Hz and band 27 at 16 kHz.
        band.centreHz = static_cast<float> (1000.0 * std::pow (2.0, (i - 15) / 3.0));
        band.enabled = 0.45 * sampleRate > band.centreHz;
        const double w =
            6.283185307179586 * std::min (0.45 * sampleRate, static_cast<double> (band.centreHz)) / sampleRate;
        const double alpha = std::sin (w) / 5.56;
        const double a0 = 1.0 + alpha;
        band.b0 = alpha / a0;
        band.a1 = -2.0 * std::cos (w) / a0;
        band.a2 = (1.0 - alpha) / a0;
    }
    reset();
}

void ToneAnalyser::reset() noexcept
{
    for (auto& band : toneBands)
    {
        for (auto& section : band.state)
            section[0] = section[1] = 0.0;
        band.blockEnergy = 0.0;
        band.smoothedEnergy = 0.0;
    }
    toneSum = 0.0;
    toneCount = 0;
    toneSeconds = 0.0;
    toneLowDb = toneLowMidDb = tonePresDb = toneAirDb = tonePeakDb = tonePeakHz = 0.0f;
}

void ToneAnalyser::finishToneBlock (bool realtime) noexcept
{
    const double meanSquare = toneSum / toneCount;
    // A mean square of 1e-5 is -50 dB. Skipped blocks also leave the smoothed energies undecayed
    // and toneSeconds unchanged, so the figures hold through a pause.
    if (meanSquare <= 1e-5)
    {
        // Quiet blocks say nothing about the tone balance.
        for (auto& band : toneBands)
            band.blockEnergy = 0.0;
    }
    else
    {
        // In real time the balance follows the last half minute; a bounce sums the whole song.
        const double decay = realtime ? toneDecay : 1.0;
        for (auto& band : toneBands)
        {
            band.smoothedEnergy = decay * band.smoothedEnergy + band.blockEnergy;
            band.blockEnergy = 0.0;
        }
        toneSeconds += toneCount / sampleRate;
        analyseTone();
    }
    toneSum = 0.0;
    toneCount = 0;
}

void ToneAnalyser::analyseTone() noexcept
{
    std::array<double, numToneBands> levels{};
    for (int i = 0; i < numToneBands; ++i)
    {
        const auto& band = toneBands[i];
        // +2 dB per octave around 1 kHz, so that a balanced mix reads flat.
        levels[static_cast<size_t> (i)] =
            band.enabled ? 10.0 * std::log10 (band.smoothedEnergy + 1e-30) + 2.0 * std::log2 (band.centreHz / 1000.0)
                         : -300.0;
    }

    const auto average = [this, &levels] (double lo, double hi) { return bandAverageDb (toneBands, levels, lo, hi); };
    const double reference = average (500.0, 2000.0);
    toneLowDb = static_cast<float> (average (40.0, 160.0) - reference);
    toneLowMidDb = static_cast<float> (average (200.0, 400.0) - reference);
    tonePresDb = static_cast<float> (average (2500.0, 5000.0) - reference);
    toneAirDb = toneBands[25].enabled ? static_cast<float> (average (6300.0, 12700.0) - reference) : 0.0f;

    double best = -100.0;
    float bestHz = 0.0f;
    for (int i = 2; i <= 25; ++i)
    {
        const float centre = toneBands[i].centreHz;
        // Of the third-octave centres this leaves bands 17 (1587 Hz) to 23 (6350 Hz).
        if (centre < 1500.0f || centre > 6500.0f || !toneBands[i + 2].enabled)
            continue;
        const auto level = [&levels] (int b) { return levels[static_cast<size_t> (b)]; };
        // Height over the mean of the bands two steps either side: -20 between -26 and -28 gives 7
        // dB, and an even slope cancels out.
        const double prominence = level (i) - (level (i - 2) + level (i + 2)) / 2.0;
        if (prominence > best)
        {
            best = prominence;
            bestHz = centre;
        }
    }
    tonePeakDb = static_cast<float> (best);
    tonePeakHz = bestHz;
}

} // namespace mz48
