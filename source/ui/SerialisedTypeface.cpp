#include "ui/SerialisedTypeface.h"

namespace mz48ui
{

SerialisedTypeface::SerialisedTypeface (juce::Typeface::Ptr faceToWrap)
    : juce::Typeface (faceToWrap->getName(), faceToWrap->getStyle()), face (std::move (faceToWrap))
{
}

SerialisedTypeface::~SerialisedTypeface() = default;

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
    return face->getStringWidth (text);
}

void SerialisedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    const juce::ScopedLock sl (lock);
    face->getGlyphPositions (text, glyphs, xOffsets);
}

bool SerialisedTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const juce::ScopedLock sl (lock);
    return face->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* SerialisedTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    const juce::ScopedLock sl (lock);
    return face->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}

bool SerialisedTypeface::isHinted() const
{
    const juce::ScopedLock sl (lock);
    return face->isHinted();
}

} // namespace mz48ui
