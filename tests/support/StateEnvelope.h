#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace testsupport
{

/** A state block as the processor writes one around any XML: "VC2!", the text's length, the
    text after its declaration, and the zero byte that follows it. */
inline juce::MemoryBlock stateBlockAround (const std::string& xml)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + xml;
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

} // namespace testsupport
