/*
 * Gives the palette its values, written as 0xAARRGGBB. Do not initialise static objects in other
 * source files from them, because C++ leaves the order of dynamic initialisation between source
 * files open.
 */
#include "ui/Palette.h"

namespace mz48ui
{

const juce::Colour Palette::ink{0xffe4e0d6};
const juce::Colour Palette::faceBottom{0xff222224};
const juce::Colour Palette::inkDim{0xff94908a};
const juce::Colour Palette::wellBottom{0xff0b0d0e};
// pillLedLit compares by value, so a pill given inkDim, which has the same value, also counts as
// unlit.
const juce::Colour Palette::idle{0xff94908a};
const juce::Colour Palette::ok{0xff8dbf94};
const juce::Colour Palette::faceTop{0xff2c2c2e};
const juce::Colour Palette::alert{0xffff3b2f};
const juce::Colour Palette::edge{0xff3e3e40};
const juce::Colour Palette::meterOk{0xff8dbf94};
const juce::Colour Palette::white{0xffffffff};
const juce::Colour Palette::black{0xff000000};
const juce::Colour Palette::rule{0xff625f5a};
const juce::Colour Palette::amber{0xffe3b341};
const juce::Colour Palette::panelDark{0xff2a2a2c};
const juce::Colour Palette::hot{0xffff5a4d};
const juce::Colour Palette::inkSoft{0xffbdb9ae};
const juce::Colour Palette::transparent{0x00000000};

} // namespace mz48ui
