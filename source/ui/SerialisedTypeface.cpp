/*
 * Makes two typefaces answer as one, with each public override holding the lock for its whole
 * call. Text is split by forEachRun into runs of one typeface; getGlyphPositions shifts the
 * fallback's glyph numbers up by fallbackGlyphBase, and the outline and edge-table calls undo that
 * through faceForGlyph. The private helpers take no lock, so a new public method must take it
 * before calling them. Ascent, descent, height factor and hinting come from the wrapped face
 * alone.
 */
#include "ui/SerialisedTypeface.h"

namespace mz48ui
{

// The base class is initialised before the members, so the name and style are read before
// faceToWrap is moved from.
SerialisedTypeface::SerialisedTypeface (juce::Typeface::Ptr faceToWrap, juce::Typeface::Ptr fallbackFace,
                                        std::function<bool (juce::juce_wchar)> faceCovers)
    : juce::Typeface (faceToWrap->getName(), faceToWrap->getStyle()), face (std::move (faceToWrap)),
      fallback (std::move (fallbackFace)), covers (std::move (faceCovers))
{
}

SerialisedTypeface::~SerialisedTypeface() = default;

// Without a fallback, or without a covers function to ask, the wrapped face gets every character.
juce::Typeface::Ptr SerialisedTypeface::faceFor (juce::juce_wchar character)
{
    if (fallback == nullptr || covers == nullptr || covers (character))
        return face;
    return fallback;
}

std::pair<juce::Typeface*, int> SerialisedTypeface::faceForGlyph (int glyphNumber)
{
    // The base is 16777216, so 16777281 means glyph 65 of the fallback, while plain 65 stays with
    // the wrapped face.
    if (fallback != nullptr && glyphNumber >= fallbackGlyphBase)
        return {fallback.get(), glyphNumber - fallbackGlyphBase};
    return {face.get(), glyphNumber};
}

// A run is handed over when the typeface changes, and the last one after the loop. If only "c" is
// not covered, "abca" gives "ab", "c" and "a"; empty text gives no call.
template <typename Use> void SerialisedTypeface::forEachRun (const juce::String& text, Use&& use)
{
    auto runStart = text.getCharPointer();
    juce::Typeface::Ptr runFace;

    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        // getAndAdvance moves t on, so the character's start is kept: the old run ends there and
        // the new one begins there.
        const auto here = t;
        auto next = faceFor (t.getAndAdvance());
        if (runFace != nullptr && next != runFace)
        {
            use (*runFace, juce::String (runStart, here));
            runStart = here;
        }
        runFace = std::move (next);
    }

    if (runFace != nullptr)
        use (*runFace, juce::String (runStart, text.getCharPointer().findTerminatingNull()));
}

float SerialisedTypeface::getAscent() const
{
    const juce::ScopedLock sl (lock);
    return face->getAscent();
}

float SerialisedTypeface::getDescent() const
{
    const juce::ScopedLock sl (lock);
    return face->getDescent();
}

float SerialisedTypeface::getHeightToPointsFactor() const
{
    const juce::ScopedLock sl (lock);
    return face->getHeightToPointsFactor();
}

float SerialisedTypeface::getStringWidth (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    float width = 0.0f;
    forEachRun (text,
                [&width] (juce::Typeface& runFace, const juce::String& run) { width += runFace.getStringWidth (run); });
    return width;
}

void SerialisedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                            juce::Array<float>& xOffsets)
{
    const juce::ScopedLock sl (lock);
    xOffsets.add (0.0f);
    float x = 0.0f;

    forEachRun (text,
                [&] (juce::Typeface& runFace, const juce::String& run)
                {
                    juce::Array<int> runGlyphs;
                    juce::Array<float> runOffsets;
                    runFace.getGlyphPositions (run, runGlyphs, runOffsets);
                    const int base = &runFace == face.get() ? 0 : fallbackGlyphBase;
                    for (const auto glyph : runGlyphs)
                        glyphs.add (glyph < 0 ? glyph : glyph + base); // a negative number is no glyph
                    // Entry 0 is the run's start, already in xOffsets as the end of the run
                    // before, so it is skipped. Runs with offsets 0, 5, 9 and 0, 4 give 0, 5, 9,
                    // 13.
                    for (int i = 1; i < runOffsets.size(); ++i)
                        xOffsets.add (x + runOffsets[i]);
                    x += runOffsets.getLast();
                });
}

bool SerialisedTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const juce::ScopedLock sl (lock);
    const auto [glyphFace, glyph] = faceForGlyph (glyphNumber);
    return glyphFace->getOutlineForGlyph (glyph, path);
}

juce::EdgeTable* SerialisedTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                           float fontHeight)
{
    const juce::ScopedLock sl (lock);
    const auto [glyphFace, glyph] = faceForGlyph (glyphNumber);
    return glyphFace->getEdgeTableForGlyph (glyph, transform, fontHeight);
}

bool SerialisedTypeface::isHinted() const
{
    const juce::ScopedLock sl (lock);
    return face->isHinted();
}

} // namespace mz48ui
