/*
 * Holds the built-in settings and maps a host index to one of them, with the default kept outside
 * the table.
 */
#include "core/FactoryPrograms.h"

#include <cstddef>

const std::array<FactoryProgram, 7> factoryProgramTable{{
    {"Gentle", 3.0f, 0.0f, 0},
    {"Pop", 5.5f, 3.0f, 0},
    {"Rock", 5.0f, -2.0f, 0},
    {"Hip-Hop", 6.0f, -4.0f, 0},
    {"Electronic", 6.5f, 2.0f, 0},
    {"Acoustic", 4.0f, 1.0f, 0},
    {"To Mastering", 4.0f, 0.0f, 1},
}};

const FactoryProgram* factoryProgramAt (int index) noexcept
{
    if (index <= 0)
        return &defaultFactoryProgram;
    // Index 1 is entry 0, 7 is entry 6, and 8 gives null.
    if (index < numFactoryPrograms)
        return &factoryProgramTable[static_cast<std::size_t> (index - 1)];
    return nullptr;
}
