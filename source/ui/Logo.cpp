/*
 * Builds the drawing from SVG bytes compiled into the program, so no file is read.
 */
#include "ui/Logo.h"

#include <NOLQBinaryData.h>

namespace qzk
{

Logo::Logo()
    : drawable (juce::Drawable::createFromImageData (NOLQBinaryData::logo_svg,
                                                     static_cast<size_t> (NOLQBinaryData::logo_svgSize)))
{
}

Logo::~Logo() = default;

} // namespace qzk
