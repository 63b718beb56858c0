#pragma once

#include "engine/ToneBand.h"

namespace mz48
{

/** The tone balance of the trimmed input's mid signal: 28 third-octave bands summed over 0.4 s
    blocks (quiet blocks skipped), smoothed over the last half minute in real time and summed
    over the whole song in a bounce, read as five figures against the 500 Hz..2 kHz reference
    and the most prominent 1.5..6.5 kHz band. */
class ToneAnalyser
{
public:
    /** Designs the bands and sets the block length for the rate; then the start state. */
    void prepare (double sampleRate);

    /** Forgets the bands' states and energies and the figures. */
    void reset() noexcept;

    /** One mid sample; realtime is false during an offline render. */
    void process (double mid, bool realtime) noexcept
    {
        for (auto& band : toneBands)
        {
            if (!band.enabled)
                continue;
            const double y = band.process (mid);
            band.blockEnergy += y * y;
        }

        toneSum += mid * mid;
        if (++toneCount >= toneBlockLength)
            finishToneBlock (realtime);
    }

    /** Recomputes the six tone figures from the smoothed band energies. */
    void analyseTone() noexcept;

    /** s of audio whose tone has been analysed. */
    double getToneSeconds() const noexcept { return toneSeconds; }
    float getLowDb() const noexcept { return toneLowDb; }
    float getLowMidDb() const noexcept { return toneLowMidDb; }
    float getPresDb() const noexcept { return tonePresDb; }
    float getAirDb() const noexcept { return toneAirDb; }
    float getPeakDb() const noexcept { return tonePeakDb; }
    float getPeakHz() const noexcept { return tonePeakHz; }
    const ToneBand& getBand (int i) const noexcept { return toneBands[i]; }
    int getBlockLength() const noexcept { return toneBlockLength; }
    int getCount() const noexcept { return toneCount; }

private:
    friend struct EngineTestPeer;

    void finishToneBlock (bool realtime) noexcept;

    double sampleRate = 48000.0;
    ToneBand toneBands[numToneBands];
    double toneSum = 0.0;
    int toneCount = 0;
    int toneBlockLength = 19200;
    double toneDecay = 0.0;
    double toneSmoothingSeconds = 30.0;
    double toneSeconds = 0.0;
    float toneLowDb = 0.0f;
    float toneLowMidDb = 0.0f;
    float tonePresDb = 0.0f;
    float toneAirDb = 0.0f;
    float tonePeakDb = 0.0f;
    float tonePeakHz = 0.0f;
};

} // namespace mz48
