#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>

namespace mz48ui
{

/** State of the font warm-up: 0 not started, 1 running, 2 done. */
extern std::atomic<int> fontWarmUpState;

/** The process-wide font set, shared through juce::SharedResourcePointer. */
class Fonts
{
public:
    Fonts();
    ~Fonts();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fonts)
};

/** Starts the warm-up thread once per life of the font set. */
void startFontWarmUp();

} // namespace mz48ui
