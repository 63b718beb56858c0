#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace nolq
{

/** The checks a state block passes before its text reaches the framework's XML parser, which
    trusts its input: it reads past the end of text that is not UTF-8, recurses once per level
    of nesting and adopts whatever it finds. A block that fails any check is not a state of
    ours. */
class StateBlockCheck
{
public:
    /** "VC2!", little-endian: the framework's binary XML envelope. */
    static constexpr juce::uint32 magic = 0x21324356u;

    /** 64 KiB, about fifty times the largest state written (a held report and a locked level
        make about 1.2 KB): room for what later versions add, while the largest block allowed
        loads in about 2 ms and a larger one is refused before any of it is read. */
    static constexpr size_t maximumTextBytes = 64 * 1024;

    /** The root and its "PARAM" and "BounceReport" children: the format nests no deeper. */
    static constexpr int maximumDepth = 2;

    /** Attributes of one element: the report, the largest, has 20. Bounds the work of looking
        each known name up. */
    static constexpr int maximumAttributes = 64;

    /** The document in a block: the envelope is whole (magic; a text length within the bytes
        given whose text ends in, or is followed by, its one zero byte), the text within
        maximumTextBytes, valid UTF-8, and its markup no more than the plain elements and
        attributes the format uses, one root element nested at most maximumDepth deep. Nothing
        when any of these fails. The view points into data. */
    static std::optional<std::string_view> documentOf (const void* data, int sizeInBytes);

private:
    /** True when text is well-formed UTF-8: no stray or missing continuation bytes, no overlong
        forms, no surrogates, nothing above U+10FFFF. */
    static bool isUtf8 (std::string_view text);

    /** True when the markup of text is the subset of XML the format is written in (see the
        source) with one root element and at most maximumDepth levels. */
    static bool hasPlainMarkup (std::string_view text);
};

} // namespace nolq
