#include "core/Parameters.h"

#include <gtest/gtest.h>

TEST (Parameters, placeholder)
{
    EXPECT_EQ (balanceValueToText (0.0f), "Centre");
}
