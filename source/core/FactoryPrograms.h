#pragma once

#include "core/ParameterDefinition.h"

#include <array>

/** One factory program: a named setting of the two main controls and the bounce target.
    "bypass", "inTrim" and "saturate" are never part of a program. */
struct FactoryProgram
{
    const char* name;
    float finish;  ///< 0..10
    float balance; ///< -5..5
    int bounceFor; ///< choice index: 0 "Streaming", 1 "Mastering"
};

/** How many programs hosts see: "Default" plus the table. */
inline constexpr int numFactoryPrograms = 8;

/** The name and values of program 0, which is written where it is applied. */
inline constexpr FactoryProgram defaultFactoryProgram{"Default", params::finish.defaultValue,
                                                      params::balance.defaultValue,
                                                      static_cast<int> (params::bounceFor.defaultValue)};

/** Programs 1 to 7, in host order. */
extern const std::array<FactoryProgram, 7> factoryProgramTable;

/** The program at a host index: program 0 for any index up to 0, null past the last. */
const FactoryProgram* factoryProgramAt (int index) noexcept;
