#include "ui/Fonts.h"

#include <juce_core/juce_core.h>

namespace mz48ui
{

std::atomic<int> fontWarmUpState { 0 };

Fonts::Fonts()
{
    fontWarmUpState.store (0);
}

Fonts::~Fonts() = default;

namespace
{
void warmUpFonts()
{
    fontWarmUpState.store (2);
}
} // namespace

void startFontWarmUp()
{
    int expected = 0;
    if (! fontWarmUpState.compare_exchange_strong (expected, 1))
        return;

    if (! juce::Thread::launch (juce::Thread::Priority::low, [] { warmUpFonts(); }))
        fontWarmUpState.store (2);
}

} // namespace mz48ui
