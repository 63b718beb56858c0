#pragma once

#include "engine/chain/Cascade.h"

#include <initializer_list>

namespace mz48
{

/** What listening to the low end alone plays: the trimmed input through four 100 Hz low-pass
    sections per channel, taken before the chain (and so without its lookahead). */
class LowListenTap
{
public:
    /** Designs the sections from rest. */
    void prepare (double sampleRate)
    {
        designCascade (sections, [sampleRate] (Biquad& s) { designLowPass (s, sampleRate, 100.0, 0.70710678); });
        reset();
    }

    void reset() noexcept { clearStates (sections); }

    /** One sample of both channels into tapLeft / tapRight. */
    void process (float left, float right, float& tapLeft, float& tapRight) noexcept
    {
        tapLeft = left;
        tapRight = right;
        for (const int s : {0, 1, 4, 5})
            tapLeft = sections[s].process (tapLeft);
        for (const int s : {2, 3, 6, 7})
            tapRight = sections[s].process (tapRight);
    }

private:
    Biquad sections[8]; ///< left 1, left 2, right 1, right 2, left 3, left 4, right 3, right 4
};

} // namespace mz48
