#pragma once

#include "engine/Biquad.h"

namespace mz48
{

/** The low end of the output below 90 Hz: the correlation of its two channels and its side
    to mid ratio, from sums over everything measured since the last reset. */
class LowEndMeter
{
public:
    /** Designs the 90 Hz low-passes; then the start state. */
    void prepare (double sampleRate);

    /** Forgets the sums and the figures. */
    void reset() noexcept;

    /** One output sample of both channels. */
    void process (float left, float right) noexcept
    {
        const double l = lowMeterFilter[1].process (lowMeterFilter[0].process (left));
        const double r = lowMeterFilter[3].process (lowMeterFilter[2].process (right));
        lowLL += l * l;
        lowRR += r * r;
        lowLR += l * r;
    }

    /** The figures from the sums, once there is low end in both channels. */
    void updateFigures() noexcept;

    /** -1..1. */
    float getCorrelation() const noexcept { return lowCorrelation; }
    /** dB, side to mid. */
    float getSideDb() const noexcept { return lowSideDb; }
    double getLL() const noexcept { return lowLL; }
    double getRR() const noexcept { return lowRR; }
    double getLR() const noexcept { return lowLR; }

private:
    Biquad lowMeterFilter[4]; ///< 90 Hz: left 1, left 2, right 1, right 2
    double lowLL = 0.0, lowRR = 0.0, lowLR = 0.0;
    float lowCorrelation = 1.0f;
    float lowSideDb = floorDb;
};

} // namespace mz48
