#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace mz48ui
{

/** A typeface that passes every call to an embedded face under a lock of its own, and sends the
    characters the face does not map to the platform's fallback typeface.

    JUCE 7's FreeType typefaces load glyph outlines lazily on first use and grow their glyph table
    without a lock, so the font warm-up thread and the message thread's first paint could both
    write it at once; here they take turns on the face, and what is drawn is unchanged. The same
    typefaces also answer a character they lack with their empty "not defined" glyph instead of
    falling back, so the wrapper routes those characters itself.
*/
class SerialisedTypeface : public juce::Typeface
{
public:
    /** Wraps face, which must not be null; covers says which characters face maps. The wrapper
        takes the face's name and style. */
    SerialisedTypeface (juce::Typeface::Ptr face, std::function<bool (juce::juce_wchar)> covers);
    ~SerialisedTypeface() override;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

private:
    const juce::Typeface::Ptr face;
    const std::function<bool (juce::juce_wchar)> covers;
    juce::CriticalSection lock;

    /** The typeface that draws glyph (a character code, as in JUCE's FreeType faces). */
    juce::Typeface::Ptr faceFor (juce::juce_wchar character);

    /** Calls use (typeface, run) for each run of text that one typeface draws, in order. */
    template <typename Use>
    void forEachRun (const juce::String& text, Use&& use);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerialisedTypeface)
};

} // namespace mz48ui
