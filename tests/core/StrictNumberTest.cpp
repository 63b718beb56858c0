// The strict reading of a state block's numbers: every text the framework writes, nothing more.

#include "core/StrictNumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using nolq::StrictNumber;

namespace
{
constexpr double largestFloat = std::numeric_limits<float>::max();

struct DoubleRow
{
    const char* text;
    std::optional<double> expected;
};

const DoubleRow doubleRows[] = {
    // As the framework writes them: integers as doubles, 16 or 17 digits, exponents for the small.
    {"5.0", 5.0},
    {"-120.0", -120.0},
    {"0.7300000190734863", 0.7300000190734863},
    {"-1.244416267809356e-7", -1.244416267809356e-7},
    {"1766300000123", 1766300000123.0},
    {"1.5e+06", 1.5e6},
    {"1E3", 1000.0},
    {"+2.5", 2.5},
    {"-0.0", -0.0},
    // What the framework would read by a prefix, leniently or not at all.
    {"", std::nullopt},
    {" 5.0", std::nullopt},
    {"5.0 ", std::nullopt},
    {"9.0dB", std::nullopt},
    {"12abc", std::nullopt},
    {"1.", std::nullopt},
    {".5", std::nullopt},
    {"1e", std::nullopt},
    {"--1", std::nullopt},
    {"+-1", std::nullopt},
    {"0x10", std::nullopt},
    {"1,5", std::nullopt},
    {"nan", std::nullopt},
    {"-inf", std::nullopt},
    {"infinity", std::nullopt},
    // Beyond the caller's range or a double: an exponent of ten digits overflows nothing here.
    {"1e39", std::nullopt},
    {"-3.5e38", std::nullopt},
    {"1e9999999999", std::nullopt},
    {"1e4294967297", std::nullopt},
    {"1e-9999999999", std::nullopt},
    {"3.4e38", 3.4e38},
    // Longer than any number the framework writes.
    {"1.0000000000000000000000000000000000000000", std::nullopt},
};

void PrintTo (const DoubleRow& row, std::ostream* os)
{
    *os << '"' << row.text << '"';
}

class StrictDouble : public ::testing::TestWithParam<DoubleRow>
{
};
} // namespace

TEST_P (StrictDouble, readsOnlyAPlainFiniteNumberInRange)
{
    const auto& row = GetParam();
    const auto value = StrictNumber::toDouble (row.text, -largestFloat, largestFloat);
    ASSERT_EQ (value.has_value(), row.expected.has_value()) << '"' << row.text << '"';
    if (value)
    {
        EXPECT_EQ (*value, *row.expected) << row.text;
    }
}

INSTANTIATE_TEST_SUITE_P (Texts, StrictDouble, ::testing::ValuesIn (doubleRows));

TEST (StrictNumber, readsEveryFloatBackAsTheFrameworkWroteIt)
{
    // The framework writes a float widened to double; reading the text must give that float.
    const float samples[] = {7.3f, -4.5f, 0.1f, 1.0e-7f, -120.0f, 3.0e38f, 1.17549435e-38f, 0.7300000190734863f};
    for (const float sample : samples)
    {
        const juce::var written (static_cast<double> (sample));
        const auto read = StrictNumber::toDouble (written.toString(), -largestFloat, largestFloat);
        ASSERT_TRUE (read.has_value()) << written.toString();
        EXPECT_EQ (static_cast<float> (*read), sample) << written.toString();
    }
}

TEST (StrictNumber, integersAreDigitsOnlyWithinTheirRange)
{
    constexpr auto lowest = std::numeric_limits<juce::int64>::min();
    constexpr auto highest = std::numeric_limits<juce::int64>::max();
    EXPECT_EQ (StrictNumber::toInteger ("912", 0, 10000), 912);
    EXPECT_EQ (StrictNumber::toInteger ("-3", -10, 10), -3);
    EXPECT_EQ (StrictNumber::toInteger ("+7", 0, 10), 7);
    EXPECT_EQ (StrictNumber::toInteger ("1766300000123", lowest, highest), 1766300000123);
    EXPECT_EQ (StrictNumber::toInteger ("-9223372036854775808", lowest, highest), lowest);
    EXPECT_EQ (StrictNumber::toInteger ("9223372036854775808", lowest, highest), std::nullopt);
    EXPECT_EQ (StrictNumber::toInteger ("99999999999", -2147483648LL, 2147483647LL), std::nullopt);
    EXPECT_EQ (StrictNumber::toInteger ("2", 0, 1), std::nullopt);
    for (const char* text : {"", "5.0", "1e3", "12abc", " 1", "0x1f", "--1", "one"})
        EXPECT_EQ (StrictNumber::toInteger (text, lowest, highest), std::nullopt) << '"' << text << '"';
}
