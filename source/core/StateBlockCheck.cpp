#include "core/StateBlockCheck.h"

namespace
{
using nolq::StateBlockCheck;

bool isSpace (char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/** The ASCII characters the framework's parser takes in a name; anything beyond ASCII it
    judges by the locale, so a name holding such a character is refused. */
bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '.' || c == '-';
}

/** The value of a decimal or hexadecimal digit; -1 for anything else. */
int digitValue (char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** Walks the markup as the framework's parser would, taking only the plain subset the format is
    written in: one optional "<?xml ...?>" declaration, then one root element of elements with
    quoted attributes, text between them and, in texts and values, the five named entities and
    character references to Unicode scalar values. Comments, processing instructions, CDATA,
    DTDs, a '<' in a value, a bare '&' and anything the parser would take leniently are
    refused: there the parser and this walk could disagree about where an element ends. */
class MarkupWalk
{
public:
    explicit MarkupWalk (std::string_view t) : text (t) {}

    bool accepts()
    {
        skipSpace();
        if (startsWith ("<?xml") && !skipDeclaration())
            return false;
        skipSpace();
        if (!openElement())
            return false;
        while (depth > 0)
        {
            if (at >= text.size())
                return false;
            const bool tag = text[at] == '<';
            if (!(tag ? (peek (1) == '/' ? closeElement() : openElement()) : skipText()))
                return false;
        }
        skipSpace();
        return at == text.size();
    }

private:
    char peek (size_t ahead) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
    bool startsWith (std::string_view prefix) const { return text.substr (at, prefix.size()) == prefix; }

    void skipSpace()
    {
        while (at < text.size() && isSpace (text[at]))
            ++at;
    }

    bool skipName()
    {
        const auto start = at;
        while (at < text.size() && isNameChar (text[at]))
            ++at;
        return at > start;
    }

    bool skipDeclaration()
    {
        const auto end = text.find ("?>", at + 2);
        if (end == std::string_view::npos)
            return false;
        at = end + 2;
        return true;
    }

    /** At '<' of a start tag: the name, the attributes, then "/>" or '>'. */
    bool openElement()
    {
        if (peek (0) != '<' || depth >= StateBlockCheck::maximumDepth)
            return false;
        ++at;
        if (!skipName())
            return false;
        for (int attributes = 0;; ++attributes)
        {
            const auto before = at;
            skipSpace();
            if (startsWith ("/>"))
            {
                at += 2;
                return true;
            }
            if (peek (0) == '>')
            {
                ++at;
                ++depth;
                return true;
            }
            if (at == before || attributes == StateBlockCheck::maximumAttributes || !skipAttribute())
                return false;
        }
    }

    bool skipAttribute()
    {
        if (!skipName())
            return false;
        skipSpace();
        if (peek (0) != '=')
            return false;
        ++at;
        skipSpace();
        return skipQuoted();
    }

    bool skipQuoted()
    {
        const char quote = peek (0);
        if (quote != '"' && quote != '\'')
            return false;
        for (++at; at < text.size();)
        {
            const char c = text[at];
            if (c == quote)
            {
                ++at;
                return true;
            }
            if (c == '<' || (c == '&' && !skipEntity()))
                return false;
            if (c != '&')
                ++at;
        }
        return false;
    }

    /** The parser closes the innermost element at any "</" and goes on after the next '>'. */
    bool closeElement()
    {
        const auto end = text.find ('>', at);
        if (end == std::string_view::npos)
            return false;
        at = end + 1;
        --depth;
        return true;
    }

    bool skipText()
    {
        while (at < text.size() && text[at] != '<')
        {
            if (text[at] != '&')
                ++at;
            else if (!skipEntity())
                return false;
        }
        return true;
    }

    bool skipEntity()
    {
        for (const std::string_view named : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        {
            if (startsWith (named))
            {
                at += named.size();
                return true;
            }
        }
        return skipCharacterReference();
    }

    /** "&#65;" or "&#x41;": a character the parser can hold, never 0 (which would end the
        text) nor a surrogate. */
    bool skipCharacterReference()
    {
        if (!startsWith ("&#"))
            return false;
        const bool hex = peek (2) == 'x';
        size_t end = at + (hex ? 3 : 2);
        juce::uint32 code = 0;
        for (int digits = 0; end < text.size() && text[end] != ';'; ++end, ++digits)
        {
            const int value = digitValue (text[end], hex);
            if (digits == (hex ? 6 : 7) || value < 0)
                return false;
            code = code * (hex ? 16u : 10u) + static_cast<juce::uint32> (value);
        }
        if (end >= text.size() || end == at + (hex ? 3 : 2) || code == 0 || code > 0x10ffff ||
            (code >= 0xd800 && code <= 0xdfff))
            return false;
        at = end + 1;
        return true;
    }

    std::string_view text;
    size_t at = 0;
    int depth = 0;
};
} // namespace

namespace nolq
{

std::optional<std::string_view> StateBlockCheck::documentOf (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return std::nullopt;
    const auto* bytes = static_cast<const char*> (data);
    const auto size = static_cast<size_t> (sizeInBytes);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return std::nullopt;

    const size_t length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length == 0 || length > size - 8 || length > maximumTextBytes + 1)
        return std::nullopt;

    // We write the length without the zero byte; blocks made elsewhere count it in.
    std::string_view document (bytes + 8, length);
    if (document.back() == '\0')
        document.remove_suffix (1);
    else if (length == size - 8 || bytes[8 + length] != '\0')
        return std::nullopt;

    if (document.size() > maximumTextBytes || document.find ('\0') != std::string_view::npos || !isUtf8 (document) ||
        !hasPlainMarkup (document))
        return std::nullopt;
    return document;
}

bool StateBlockCheck::isUtf8 (std::string_view text)
{
    for (size_t at = 0; at < text.size();)
    {
        const auto lead = static_cast<unsigned char> (text[at]);
        if (lead < 0x80)
        {
            ++at;
            continue;
        }
        const int continuation = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
        if (continuation == 0 || lead > 0xf4 || text.size() - at <= static_cast<size_t> (continuation))
            return false;

        juce::uint32 code = lead & (0x3fu >> continuation);
        for (int k = 1; k <= continuation; ++k)
        {
            const auto next = static_cast<unsigned char> (text[at + static_cast<size_t> (k)]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }
        const juce::uint32 smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[continuation] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        at += static_cast<size_t> (continuation) + 1;
    }
    return true;
}

bool StateBlockCheck::hasPlainMarkup (std::string_view text)
{
    return MarkupWalk (text).accepts();
}

} // namespace nolq
