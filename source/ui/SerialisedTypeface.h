#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mz48ui
{

/** A typeface that passes every call to another one under a lock of its own.

    JUCE's FreeType typefaces load glyph outlines lazily on first use and grow their glyph table
    without a lock, so the font warm-up thread and the message thread's first paint could both
    write it at once. Every slot of the font set wraps its embedded face in one of these, so that
    warm-up drawing and painting take turns on the face; what is drawn is unchanged.
*/
class SerialisedTypeface : public juce::Typeface
{
public:
    /** Wraps face, which must not be null; the wrapper takes its name and style. */
    explicit SerialisedTypeface (juce::Typeface::Ptr face);
    ~SerialisedTypeface() override;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

    /** The face this wrapper serialises. */
    juce::Typeface& getWrappedFace() const noexcept { return *face; }

private:
    const juce::Typeface::Ptr face;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerialisedTypeface)
};

} // namespace mz48ui
