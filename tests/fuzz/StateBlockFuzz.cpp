// libFuzzer target of the state load: any bytes a host may hand over. Besides what the
// sanitizers catch, it stops on a load that leaves a value that is not finite, a program out of
// range, or a state whose save does not load and save again to the same bytes. Built and run
// by hand with tests/fuzz/run.sh; not part of the test suite.

#include "core/MZ48AudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
struct Fuzzing
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<MZ48AudioProcessor> loaded = std::make_unique<MZ48AudioProcessor>();
    std::unique_ptr<MZ48AudioProcessor> reloaded = std::make_unique<MZ48AudioProcessor>();
    juce::MemoryBlock clean = saveOf (*loaded);

    static juce::MemoryBlock saveOf (MZ48AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    static void load (MZ48AudioProcessor& processor, const void* data, size_t size)
    {
        processor.setStateInformation (data, static_cast<int> (size));
    }

    /** Each input starts from a fresh processor's state: what a load keeps when a block does not
        bring it (the locked level, the held report) would otherwise carry over. */
    void reset (MZ48AudioProcessor& processor) const
    {
        load (processor, clean.getData(), clean.getSize());
        processor.learnState = mz48::learnWaiting;
        processor.reportHeld = false;
    }
};

Fuzzing& fuzzing()
{
    static Fuzzing instance;
    return instance;
}

void require (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "state fuzz: %s\n", what);
        std::abort();
    }
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return block.getSize() > 9 ? juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                                         static_cast<int> (block.getSize()) - 9)
                               : juce::String();
}

/** The seeds: the eight factory programs, each as saved plain, with a locked level, with a held
    report, and with both. */
void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    for (int program = 0; program < 8; ++program)
    {
        for (int variant = 0; variant < 4; ++variant)
        {
            MZ48AudioProcessor processor;
            processor.setCurrentProgram (program);
            processor.uiWidth = 760 + 100 * variant;
            if ((variant & 1) != 0)
            {
                processor.learnState = mz48::learnLocked;
                processor.learnedTrimDb = -3.5f - static_cast<float> (program);
                processor.learnedSongLufs = -11.25f;
            }
            if ((variant & 2) != 0)
            {
                processor.reportHeld = true;
                processor.report.time = 1766300000123;
                processor.report.seconds = 183.5f;
                processor.report.heardSeconds = 180.25f;
                processor.report.truePeakDb = -1.25f;
                processor.report.streamedPeakDb = -0.75f;
                processor.learnedInBounce = true;
            }
            const auto block = Fuzzing::saveOf (processor);
            folder.getChildFile ("program" + juce::String (program) + "-" + juce::String (variant) + ".state")
                .replaceWithData (block.getData(), block.getSize());
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing();
    if (const char* folder = std::getenv ("NOLQ_STATE_FUZZ_SEEDS"))
        writeSeeds (juce::File (folder));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& f = fuzzing();
    f.reset (*f.loaded);
    Fuzzing::load (*f.loaded, data, size);

    auto& p = *f.loaded;
    require (std::isfinite (p.learnedTrimDb.load()) && std::isfinite (p.learnedSongLufs.load()), "calibration");
    require (p.getCurrentProgram() >= 0 && p.getCurrentProgram() < p.getNumPrograms(), "program");
    for (const auto& field : nolq::PublishedReport::fields)
        require (std::isfinite ((p.report.*field.published).load()), field.key);
    for (auto* parameter : p.getParameters())
        require (std::isfinite (parameter->getValue()), "parameter");

    const auto first = Fuzzing::saveOf (p);
    f.reset (*f.reloaded);
    Fuzzing::load (*f.reloaded, first.getData(), first.getSize());
    const auto again = Fuzzing::saveOf (*f.reloaded);
    if (again != first)
        std::fprintf (stderr, "saved:\n%s\nsaved after loading that:\n%s\n", textOf (first).toRawUTF8(),
                      textOf (again).toRawUTF8());
    require (again == first, "a save that does not round-trip");
    return 0;
}
