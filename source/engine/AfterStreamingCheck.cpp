#include "engine/AfterStreamingCheck.h"

namespace mz48
{

AfterStreamingCheck::AfterStreamingCheck() : juce::Thread ("MZ-48 After streaming") {}

AfterStreamingCheck::~AfterStreamingCheck()
{
    stopThread (3000);
}

void AfterStreamingCheck::prepare (double) {}

void AfterStreamingCheck::pushSamples (const float*, const float*, int) {}

void AfterStreamingCheck::processNow (const float*, const float*, int) {}

void AfterStreamingCheck::wake()
{
    notify();
}

void AfterStreamingCheck::run()
{
    while (! threadShouldExit())
        wait (40);
}

} // namespace mz48
