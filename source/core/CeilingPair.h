#pragma once

namespace nolq
{

/** Linear ceiling A and knee base B of a bounce target. */
struct CeilingPair
{
    float ceiling;
    float knee;
};

/** Streaming: -1.1 dB ceiling, -2.6 dB knee base. Mastering: -0.5 dB and -0.7 dB. */
constexpr CeilingPair ceilingPairFor (bool mastering) noexcept
{
    return mastering ? CeilingPair{0.94406088f, 0.92257143f} : CeilingPair{0.88104887f, 0.74131024f};
}

/** The true peak the output never goes past, in dBTP: -1 for Streaming (the figure the OUT meter
    marks and the checks call safe), -0.5 for Mastering. */
constexpr float truePeakCeilingDbFor (bool mastering) noexcept
{
    return mastering ? -0.5f : -1.0f;
}

/** truePeakCeilingDbFor as a linear gain. */
constexpr float truePeakCeilingFor (bool mastering) noexcept
{
    return mastering ? ceilingPairFor (true).ceiling : 0.89125094f; // 10^(-1/20)
}

} // namespace nolq
