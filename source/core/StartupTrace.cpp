#include "core/StartupTrace.h"

namespace nolqdiag
{

StartupTrace::StartupTrace (const juce::String& traceName)
    : juce::Thread (traceName + " startup trace"),
      startMs (nolq::platform::highResolutionMilliseconds()),
      alive (std::make_shared<std::atomic<bool>> (true))
{
}

StartupTrace::~StartupTrace()
{
    alive->store (false);
    stopThread (1000);
    log ("trace end");
}

void StartupTrace::setSink (std::unique_ptr<juce::OutputStream> newSink)
{
    lock.enter();
    sink = std::move (newSink);
    lock.exit();
}

void StartupTrace::log (const juce::String& line)
{
    const double elapsed = nolq::platform::highResolutionMilliseconds() - startMs;
    const auto stamp = juce::String (elapsed, 1).paddedLeft (' ', 8);

    lock.enter();
    writeLine (stamp, line);
    if (sink != nullptr)
        sink->flush();
    lock.exit();
}

void StartupTrace::writeLine (const juce::String& stamp, const juce::String& line)
{
    if (sink == nullptr)
        return;

    const auto text = stamp + " ms  " + line + "\n";
    sink->write (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void StartupTrace::run()
{
    while (! threadShouldExit())
        wait (10);
}

} // namespace nolqdiag
