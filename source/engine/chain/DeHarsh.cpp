/*
 * Detects harshness in three bands and steers a peaking cut in each. Every sample updates power
 * followers on the mid signal; every sixteenth sample the control step compares each band with its
 * own baseline, moves the cuts and counts events. The filters are redesigned only when a cut has
 * moved far enough to matter. Event counts outlive a reset, so the report can span several runs.
 */
#include "engine/chain/DeHarsh.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

void DeHarsh::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const double fs = newSampleRate;
    // These three coefficients are applied once per 16 samples, hence the 16 in the exponent; the
    // two follower coefficients above them are per sample.
    const auto every16 = [fs] (double t) { return static_cast<float> (std::exp (-16.0 / (t * fs))); };
    deHarshRiseCoeff = onePoleCoefficient (0.025, fs);
    deHarshFallCoeff = onePoleCoefficient (0.120, fs);
    deHarshBaselineCoeff = every16 (3.0);
    deHarshAttackCoeff = every16 (0.01);
    deHarshReleaseCoeff = every16 (0.15);
    designFilters();
    reset();
}

void DeHarsh::designFilters()
{
    const double fs = sampleRate;
    for (int band = 0; band < 3; ++band)
    {
        const double centre = deHarshFrequencies[static_cast<size_t> (band)];
        designBandPass (deHarshBandPass[band], fs, centre, 2.0);
        deHarshCut[band].design (0.0f, [fs, centre] (Biquad& s) { designPeakingBell (s, fs, centre, 1.2, 0.0); });
    }
    designHighPass (deHarshReference, fs, 150.0, 0.70710678);
}

void DeHarsh::reset() noexcept
{
    clearStates (deHarshBandPass);
    for (auto& cut : deHarshCut)
        cut.clearStates();
    deHarshReference.clearStates();
    for (int band = 0; band < 3; ++band)
    {
        deHarshPower[band] = deHarshBaseline[band] = deHarshCutDb[band] = 0.0f;
        harshRun[band] = 0;
    }
    deHarshRefPower = 0.0f;
    // Makes the next control step with enough signal seed the baselines afresh instead of gliding
    // up from 0 dB.
    deHarshStarted = false;
}

void DeHarsh::resetEvents() noexcept
{
    for (double& events : harshEvents)
        events = 0.0;
}

float DeHarsh::getLargestCutDb() const noexcept
{
    return std::max ({deHarshCutDb[0], deHarshCutDb[1], deHarshCutDb[2]});
}

void DeHarsh::detect (float left, float right) noexcept
{
    const auto follow = [this] (float& power, float x)
    {
        const float p = x * x;
        power = onePoleStep (power, p, p > power ? deHarshRiseCoeff : deHarshFallCoeff);
    };

    const float mid = (left + right) * 0.5f;
    follow (deHarshRefPower, deHarshReference.process (mid));
    for (int band = 0; band < 3; ++band)
        follow (deHarshPower[band], deHarshBandPass[band].process (mid));
}

void DeHarsh::control (float maxDb) noexcept
{
    // With too little reference signal the band ratio means nothing, so the baselines hold still
    // and the cuts release towards 0.
    const bool valid = deHarshRefPower > 1e-7f;
    const int eventLength = static_cast<int> (0.08 * sampleRate);

    for (int band = 0; band < 3; ++band)
    {
        float x = 0.0f;
        if (valid)
        {
            const float rel = 10.0f * std::log10 ((deHarshPower[band] + 1e-12f) / (deHarshRefPower + 1e-12f));
            float& baseline = deHarshBaseline[band];
            // The first valid step takes the current ratio as the baseline, so x starts at -3.6
            // and no cut opens at the onset.
            baseline = deHarshStarted ? onePoleRise (baseline, rel, deHarshBaselineCoeff) : rel;
            // An excess of 10 dB over the baseline asks for (10 - 6) * 0.6 = 2.4 dB of cut, and 16
            // dB gives 6, the event threshold below.
            x = (rel - baseline - 6.0f) * 0.6f;
        }

        const float target = std::clamp (x, 0.0f, maxDb);
        float& cut = deHarshCutDb[band];
        cut = onePoleStep (cut, target, target > cut ? deHarshAttackCoeff : deHarshReleaseCoeff);

        // The sum can only be judged once the last band has moved. With maxDb = 4 and three cuts
        // of 4 dB, 12 exceeds 6 and each is halved. A maxDb of 0 clears the cuts at once, and sum
        // is above 0 whenever it divides.
        if (band == 2)
        {
            const float sum = deHarshCutDb[0] + deHarshCutDb[1] + deHarshCutDb[2];
            if (sum > 1.5f * maxDb)
            {
                const float scale = 1.5f * maxDb / sum;
                for (float& c : deHarshCutDb)
                    c *= scale;
            }
        }

        // The harsh-event counter: a band 16 dB over its baseline for 80 ms is one event.
        if (x < 6.0f)
        {
            harshRun[band] = 0;
        }
        else
        {
            harshRun[band] += 16;
            // The run grows in steps of 16, so exactly one step lands in this 16-wide window and a
            // long run counts once. The test uses x before clamping, so events count even when
            // maxDb allows no cut.
            if (harshRun[band] >= eventLength && harshRun[band] < eventLength + 16)
                harshEvents[band] += 1.0;
        }

        redesignCut (band);
    }

    // Set after the loop so that all three bands seed their baselines in the same step.
    if (valid)
        deHarshStarted = true;
}

void DeHarsh::redesignCut (int band) noexcept
{
    const float cut = deHarshCutDb[band];
    const float applied = deHarshCut[band].appliedDb;
    // The second condition lets a fading cut end exactly flat: from 0.08 applied to 0.04 wanted,
    // the difference alone would not trigger a redesign.
    if (std::abs (cut - applied) > 0.05f || (cut < 0.05f && applied != 0.0f))
    {
        const float v = cut < 0.05f ? 0.0f : cut;
        const double centre = deHarshFrequencies[static_cast<size_t> (band)];
        deHarshCut[band].design (v,
                                 [this, centre, v] (Biquad& s) { designPeakingBell (s, sampleRate, centre, 1.2, -v); });
    }
}

float DeHarsh::harshPerMinuteOver (double heardSeconds) const noexcept
{
    const double total = harshEvents[0] + harshEvents[1] + harshEvents[2];
    // Up to one second heard reports 0, which also rules out dividing by zero; 3 events in 90 s
    // give 2 per minute.
    return heardSeconds > 1.0 ? static_cast<float> (total / (heardSeconds / 60.0)) : 0.0f;
}

float DeHarsh::harshestBandHz() const noexcept
{
    const double total = harshEvents[0] + harshEvents[1] + harshEvents[2];
    int most = 0;
    for (int band = 1; band < 3; ++band)
        if (harshEvents[band] > harshEvents[most])
            most = band;
    return total > 0.0 ? deHarshFrequencies[static_cast<size_t> (most)] : 0.0f;
}

} // namespace mz48
