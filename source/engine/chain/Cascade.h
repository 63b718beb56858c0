#pragma once

#include "engine/Biquad.h"

#include <cstddef>

namespace mz48
{

/** Designs the first section and copies its coefficients to the rest of the cascade. */
template <typename Design> void designCascade (Biquad* sections, int count, Design&& design)
{
    design (sections[0]);
    for (int i = 1; i < count; ++i)
        sections[i].copyCoefficientsFrom (sections[0]);
}

template <size_t N, typename Design> void designCascade (Biquad (&sections)[N], Design&& design)
{
    designCascade (sections, static_cast<int> (N), design);
}

inline void clearStates (Biquad* sections, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        sections[i].clearStates();
}

template <size_t N> void clearStates (Biquad (&sections)[N]) noexcept
{
    clearStates (sections, static_cast<int> (N));
}

} // namespace mz48
