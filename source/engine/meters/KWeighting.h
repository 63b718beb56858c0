#pragma once

#include "engine/Biquad.h"

namespace mz48
{

/** The K-weighting of both loudness measurements, the learner's and the meter's: a high shelf
    of +4 dB at 1681 Hz (slope 1) followed by a high-pass at 38 Hz (Q 0.5), per channel. */
class KWeighting
{
public:
    /** Designs both stages for the rate; the states are cleared. */
    void prepare (double sampleRate) noexcept;

    void clearStates() noexcept;

    /** One sample pair through both stages. */
    void process (float left, float right, float& yLeft, float& yRight) noexcept
    {
        yLeft = sections[2].process (sections[0].process (left));
        yRight = sections[3].process (sections[1].process (right));
    }

    /** Stage-major: shelf left, shelf right, high-pass left, high-pass right. */
    const Biquad (&getSections() const noexcept)[4] { return sections; }

private:
    Biquad sections[4];
};

} // namespace mz48
