/*
 * Provides monotonic time, a thread number, sleeping and a display test on the standard library,
 * with a Linux branch that loads libX11 at run time. The time functions share one steady clock, so
 * ticks and their rate always match. Its readings count from an arbitrary epoch, so only
 * differences between them mean anything.
 */
#include "core/Platform.h"

#include <chrono>
#include <functional>
#include <thread>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace nolq::platform
{

using Clock = std::chrono::steady_clock;

int64_t highResolutionTicks() noexcept
{
    return static_cast<int64_t> (Clock::now().time_since_epoch().count());
}

int64_t highResolutionTicksPerSecond() noexcept
{
    // The period is a fraction of a second: 1/1000000000 gives 1000000000 ticks. The integer
    // division is exact only if the period divides a second evenly.
    return static_cast<int64_t> (Clock::period::den / Clock::period::num);
}

double ticksToMicroseconds (int64_t ticks) noexcept
{
    return static_cast<double> (ticks) * 1.0e6 / static_cast<double> (highResolutionTicksPerSecond());
}

double highResolutionMilliseconds() noexcept
{
    return ticksToMicroseconds (highResolutionTicks()) / 1000.0;
}

uint64_t currentThreadId() noexcept
{
    // A hash of the standard id, good for comparing threads but not the system's own thread
    // number.
    return static_cast<uint64_t> (std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

void sleepMilliseconds (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

bool hasDisplay()
{
#if defined(__linux__)
    // Ask the X library itself, as the windowing code will: a set but unreachable
    // display counts as none.
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*) (void*);

    // Loaded at run time, so a machine without the X library gets false here instead of a failed
    // program start.
    void* const x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;

    bool found = false;
    const auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    if (open != nullptr && close != nullptr)
    {
        // A null name makes X use the DISPLAY environment variable.
        if (void* const display = open (nullptr))
        {
            found = true;
            close (display);
        }
    }
    dlclose (x11);
    return found;
#else
    return true;
#endif
}

} // namespace nolq::platform
