#pragma once

#include <cstdint>
#include <mutex>

/** The few kernel services the product uses directly, on standard C++ so that
    the same sources build for Windows and Linux. */
namespace nolq::platform
{

/** A recursive lock whose owner may also just try it, like a kernel critical section. */
class CriticalSection
{
public:
    CriticalSection() = default;

    void enter() { mutex.lock(); }
    bool tryEnter() { return mutex.try_lock(); }
    void exit() { mutex.unlock(); }

    CriticalSection (const CriticalSection&) = delete;
    CriticalSection& operator= (const CriticalSection&) = delete;

private:
    std::recursive_mutex mutex;
};

/** Holds a CriticalSection for one scope. */
class ScopedLock
{
public:
    explicit ScopedLock (CriticalSection& s) : section (s) { section.enter(); }
    ~ScopedLock() { section.exit(); }

    ScopedLock (const ScopedLock&) = delete;
    ScopedLock& operator= (const ScopedLock&) = delete;

private:
    CriticalSection& section;
};

/** Ticks of the monotonic high-resolution counter. */
int64_t highResolutionTicks() noexcept;

/** How many high-resolution ticks make one second. */
int64_t highResolutionTicksPerSecond() noexcept;

/** Converts a tick difference to microseconds. */
double ticksToMicroseconds (int64_t ticks) noexcept;

/** The high-resolution counter in milliseconds. */
double highResolutionMilliseconds() noexcept;

/** A number that identifies the calling thread. */
uint64_t currentThreadId() noexcept;

/** Blocks the calling thread for about the given time. */
void sleepMilliseconds (int milliseconds);

/** True when a desktop is there to show windows on. */
bool hasDisplay();

} // namespace nolq::platform
