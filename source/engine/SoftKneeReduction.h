#pragma once

namespace mz48
{

/** Gain reduction in dB (>= 0) of a compressor with a soft knee, for an overshoot in dB over
    its threshold: zero below the knee, slope x (1 - 1/ratio) above it, a parabola between. */
inline float softKneeReduction (float overshootDb, float ratio, float kneeDb) noexcept
{
    const float slope = 1.0f - 1.0f / ratio;
    if (2.0f * overshootDb >= kneeDb)
        return slope * overshootDb;
    if (2.0f * overshootDb > -kneeDb)
    {
        const float x = overshootDb + kneeDb / 2.0f;
        return slope * x * x / (2.0f * kneeDb);
    }
    return 0.0f;
}

} // namespace mz48
