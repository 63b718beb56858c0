#include "core/MZ48AudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every heap allocation of the test binary passes through here; only those made on a thread
// that has switched counting on are counted, so the message thread, the font warm-up and the
// after-streaming thread may allocate as they like.
namespace
{
thread_local bool countingAllocations = false;
std::atomic<long> countedAllocations{0};

void* allocate (std::size_t size)
{
    if (countingAllocations)
        countedAllocations.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

/** Counts the allocations of the calling thread while it lives. */
struct AllocationCounter
{
    AllocationCounter()
    {
        countedAllocations = 0;
        countingAllocations = true;
    }
    ~AllocationCounter() { countingAllocations = false; }
    long count() const { return countedAllocations.load(); }
};
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countingAllocations)
        countedAllocations.fetch_add (1);
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countingAllocations)
        countedAllocations.fetch_add (1);
    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

TEST (AudioThread, processBlockAllocatesNothingWhileEveryParameterMoves)
{
    MZ48AudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const char* ids[]{"finish", "balance", "bounceFor", "bypass", "inTrim", "saturate"};

    long allocations = 0;
    for (int block = 0; block < 400; ++block)
    {
        // Parameter changes come from the host between blocks; move every one of them.
        for (int p = 0; p < 6; ++p)
        {
            auto* parameter = processor.parameters.getParameter (ids[p]);
            const float phase = static_cast<float> ((block * (p + 3)) % 97) / 96.0f;
            parameter->setValueNotifyingHost (p == 3 ? (block % 50 < 25 ? 0.0f : 1.0f) : phase);
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (
                    ch, i,
                    0.7f * std::sin (0.05f * static_cast<float> (block * 512 + i) * static_cast<float> (ch + 1)));

        // Host block sizes vary from call to call.
        const int n = block % 3 == 0 ? 512 : (block % 3 == 1 ? 100 : 37);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);

        const AllocationCounter counter;
        processor.processBlock (view, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0);

    // The counter itself works.
    {
        const AllocationCounter counter;
        auto* probe = new int (3);
        delete probe;
        EXPECT_EQ (counter.count(), 1);
    }
}
