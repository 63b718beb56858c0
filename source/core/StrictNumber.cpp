#include "core/StrictNumber.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace
{
bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

/** Moves past a run of digits; false when there is none. */
bool skipDigits (std::string_view text, size_t& at)
{
    const auto start = at;
    while (at < text.size() && isDigit (text[at]))
        ++at;
    return at > start;
}

void skipSign (std::string_view text, size_t& at)
{
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
}

/** The UTF-8 of a text; empty when it is too long to be one of our numbers. */
std::string_view viewOf (const juce::String& text)
{
    const std::string_view view (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return view.size() > static_cast<size_t> (nolq::StrictNumber::maximumLength) ? std::string_view() : view;
}

/** Without its leading '+', which std::from_chars does not take. */
std::string_view withoutPlus (std::string_view text)
{
    return !text.empty() && text.front() == '+' ? text.substr (1) : text;
}

bool isPlainDecimal (std::string_view text)
{
    size_t at = 0;
    skipSign (text, at);
    if (!skipDigits (text, at))
        return false;
    if (at < text.size() && text[at] == '.')
    {
        ++at;
        if (!skipDigits (text, at))
            return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
    {
        ++at;
        skipSign (text, at);
        if (!skipDigits (text, at))
            return false;
    }
    return at == text.size();
}

bool isPlainInteger (std::string_view text)
{
    size_t at = 0;
    skipSign (text, at);
    return skipDigits (text, at) && at == text.size();
}
} // namespace

namespace nolq
{

std::optional<double> StrictNumber::toDouble (const juce::String& text, double low, double high)
{
    const auto plain = viewOf (text);
    if (!isPlainDecimal (plain))
        return std::nullopt;
    const auto view = withoutPlus (plain);

    // from_chars reads without the locale and reports an exponent beyond a double instead of
    // overflowing.
    double value = 0.0;
    const auto [end, error] = std::from_chars (view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size() || !std::isfinite (value) || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

std::optional<juce::int64> StrictNumber::toInteger (const juce::String& text, juce::int64 low, juce::int64 high)
{
    const auto plain = viewOf (text);
    if (!isPlainInteger (plain))
        return std::nullopt;
    const auto view = withoutPlus (plain);

    long long value = 0;
    const auto [end, error] = std::from_chars (view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size() || value < low || value > high)
        return std::nullopt;
    return static_cast<juce::int64> (value);
}

} // namespace nolq
