#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <utility>

namespace mz48ui
{

/** A typeface that passes every call to an embedded face under a lock of its own, and sends the
    characters the face does not map to a platform face of its own.

    JUCE 7's FreeType typefaces load glyph outlines lazily on first use and grow their glyph table
    without a lock, so the font warm-up thread and the message thread's first paint could both
    write it at once; here they take turns on the face, and what is drawn is unchanged. The same
    typefaces also answer a character they lack with their "not defined" glyph instead of falling
    back, so the wrapper routes those characters itself, to a platform typeface that it alone uses
    (so that one is loaded under the same lock, never shared with the rest of the process).
*/
class SerialisedTypeface : public juce::Typeface
{
public:
    /** Wraps face, which must not be null; covers says which characters face maps, and fallback
        (may be null) draws the others. The wrapper takes the face's name and style. */
    SerialisedTypeface (juce::Typeface::Ptr face, juce::Typeface::Ptr fallback,
                        std::function<bool (juce::juce_wchar)> covers);
    ~SerialisedTypeface() override;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override;
    bool isHinted() const override;

private:
    const juce::Typeface::Ptr face;
    const juce::Typeface::Ptr fallback;
    const std::function<bool (juce::juce_wchar)> covers;
    juce::CriticalSection lock;

    /** Glyph numbers of the fallback start here, above every glyph number of the face. A glyph
        number is the character code in JUCE's FreeType faces but a real glyph index in its
        Windows faces, so only the number itself can say which face it belongs to. */
    static constexpr int fallbackGlyphBase = 1 << 24;

    /** The typeface that draws a character. */
    juce::Typeface::Ptr faceFor (juce::juce_wchar character);

    /** The typeface that drew a glyph number of getGlyphPositions, with that face's own number. */
    std::pair<juce::Typeface*, int> faceForGlyph (int glyphNumber);

    /** Calls use (typeface, run) for each run of text that one typeface draws, in order. */
    template <typename Use> void forEachRun (const juce::String& text, Use&& use);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerialisedTypeface)
};

} // namespace mz48ui
