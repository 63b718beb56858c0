#include "core/StateBlock.h"

#include "core/MZ48AudioProcessor.h"

#include <cmath>

namespace
{
/** The processor's own root attributes, in the order a load strips them. */
const char* const extraAttributes[] = {"uiWidth",   "program",     "stateVersion",
                                       "calTrimDb", "calSongLufs", "learnedInBounce"};
const juce::Identifier bounceReportType{"BounceReport"};

/** A float read from a state attribute, the fallback when it is absent. */
float floatAttribute (const juce::ValueTree& tree, const juce::Identifier& name, float fallback)
{
    return static_cast<float> (static_cast<double> (tree.getProperty (name, static_cast<double> (fallback))));
}

/** JUCE reads "nan" and "inf" as numbers, and a finite double can still overflow a float,
    so a non-finite value takes the fallback: a damaged file must not silence the output. */
float finiteAttribute (const juce::ValueTree& tree, const juce::Identifier& name, float fallback)
{
    const float value = floatAttribute (tree, name, fallback);
    return std::isfinite (value) ? value : fallback;
}
} // namespace

namespace nolq
{

StateBlock::StateBlock (MZ48AudioProcessor& p)
    : processor (p), calibrationLock (std::make_unique<juce::CriticalSection>())
{
}

void StateBlock::write (juce::MemoryBlock& destData) const
{
    auto state = processor.parameters.copyState();
    if (!state.isValid())
        return;

    state.setProperty ("stateVersion", 1, nullptr);
    state.setProperty ("uiWidth", processor.uiWidth.load(), nullptr);
    state.setProperty ("program", processor.currentProgram.load(), nullptr);
    if (processor.learnState.load() == mz48::learnLocked)
    {
        state.setProperty ("calTrimDb", static_cast<double> (processor.learnedTrimDb.load()), nullptr);
        state.setProperty ("calSongLufs", static_cast<double> (processor.learnedSongLufs.load()), nullptr);
    }
    state.setProperty ("learnedInBounce", processor.learnedInBounce.load(), nullptr);

    if (processor.reportHeld.load())
    {
        const auto& report = processor.report;
        juce::ValueTree held (bounceReportType);
        held.setProperty ("time", report.time.load(), nullptr);
        for (const auto& field : nolq::PublishedReport::fields)
            held.setProperty (field.key, static_cast<double> ((report.*field.published).load()), nullptr);
        state.appendChild (held, nullptr);
    }

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

void StateBlock::read (const void* data, int sizeInBytes)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    // Compared without regard to case, as the framework's tag test does (without its debug assertion).
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (processor.parameters.state.getType().toString()))
        return;

    if (auto* const paramUndo = processor.getParamUndo())
        paramUndo->invalidateHistory();

    // Nor may a trim found before the load overwrite the "inTrim" it brings.
    processor.pendingAutoTrim = 1.0f;

    auto tree = juce::ValueTree::fromXml (*xml);

    processor.uiWidth = static_cast<int> (tree.getProperty ("uiWidth", 0));
    processor.currentProgram =
        juce::jlimit (0, processor.getNumPrograms() - 1, static_cast<int> (tree.getProperty ("program", 0)));

    if (tree.hasProperty ("calTrimDb"))
    {
        // A non-finite trim counts as no calibration at all.
        const float trimDb = floatAttribute (tree, "calTrimDb", 0.0f);
        if (std::isfinite (trimDb))
            restoreCalibration (trimDb, finiteAttribute (tree, "calSongLufs", -18.0f));
    }

    processor.learnedInBounce = static_cast<bool> (tree.getProperty ("learnedInBounce", false));

    auto held = tree.getChildWithName (bounceReportType);
    if (held.isValid())
        readReport (held);

    for (const auto* name : extraAttributes)
        tree.removeProperty (name, nullptr);
    if (held.isValid())
        tree.removeChild (held, nullptr);

    replaceNonFiniteValuesByDefaults (tree);
    processor.parameters.replaceState (tree);
}

void StateBlock::readReport (const juce::ValueTree& held)
{
    auto& report = processor.report;
    // Raised first: while a report is held the audio thread leaves the values alone.
    processor.reportHeld = true;
    report.time = static_cast<juce::int64> (held.getProperty ("time", 0));
    const mz48::BounceReport defaults;
    for (const auto& field : nolq::PublishedReport::fields)
        report.*field.published = finiteAttribute (held, field.key, defaults.*field.figure);
    // Reports saved before the heard time was kept counted every second as heard.
    if (!held.hasProperty ("heardSeconds"))
        report.heardSeconds = report.seconds.load();
}

void StateBlock::restoreCalibration (float trimDb, float songLufs)
{
    const juce::ScopedLock entered (*calibrationLock);
    restoredCalibration.trimDb = trimDb;
    restoredCalibration.songLufs = songLufs;
    restoredCalibration.pending = true;
    processor.learnState = mz48::learnLocked;
    processor.learnedTrimDb = trimDb;
    processor.learnedSongLufs = songLufs;
}

bool StateBlock::takeRestoredCalibration (RestoredCalibration& taken) noexcept
{
    const juce::ScopedTryLock lock (*calibrationLock);
    if (!lock.isLocked() || !restoredCalibration.pending)
        return false;

    taken = restoredCalibration;
    restoredCalibration.pending = false;
    return true;
}

void StateBlock::destroyCalibrationLock() noexcept
{
    calibrationLock.reset();
}

void StateBlock::replaceNonFiniteValuesByDefaults (juce::ValueTree& tree) const
{
    // The framework would adopt "nan" or "inf" (or a double beyond a float) as it stands:
    // the host would show it and every later save would write it again.
    static const juce::Identifier parameterType{"PARAM"}, idName{"id"}, valueName{"value"};
    for (auto child : tree)
    {
        if (!child.hasType (parameterType) || !child.hasProperty (valueName))
            continue;
        auto* const parameter = processor.parameters.getParameter (child.getProperty (idName).toString());
        const auto value = static_cast<float> (static_cast<double> (child.getProperty (valueName)));
        if (parameter != nullptr && !std::isfinite (value))
            child.setProperty (valueName, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
    }
}

} // namespace nolq
