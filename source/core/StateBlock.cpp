#include "core/StateBlock.h"

#include "core/KnownAttributes.h"
#include "core/MZ48AudioProcessor.h"
#include "core/StateBlockCheck.h"

#include <limits>
#include <vector>

namespace
{
const char* const bounceReportTag = "BounceReport";
const char* const parameterTag = "PARAM";

/** The processor's own root attributes; "stateVersion" is written but not read. */
const std::vector<const char*> rootAttributes{"stateVersion", "uiWidth",     "program",
                                              "calTrimDb",    "calSongLufs", "learnedInBounce"};
const std::vector<const char*> parameterAttributes{"id", "value"};

std::vector<const char*> reportAttributes()
{
    std::vector<const char*> names{"time"};
    for (const auto& field : nolq::PublishedReport::fields)
        names.push_back (field.key);
    return names;
}

const juce::Identifier idName{"id"}, valueName{"value"};

float defaultOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

/** Holds the value as a float widened to double, as the framework keeps it: a later save then
    writes the text the framework would have written. */
juce::ValueTree parameterChild (const juce::String& id, float value)
{
    juce::ValueTree child (parameterTag);
    child.setProperty (idName, id, nullptr);
    child.setProperty (valueName, static_cast<double> (value), nullptr);
    return child;
}

constexpr auto intLimits = std::numeric_limits<int>::max();
constexpr auto largestFloat = static_cast<double> (std::numeric_limits<float>::max());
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
        juce::ValueTree held (bounceReportTag);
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
    const auto document = StateBlockCheck::documentOf (data, sizeInBytes);
    if (!document)
        return;
    const auto xml = juce::parseXML (juce::String::fromUTF8 (document->data(), static_cast<int> (document->size())));
    // Compared without regard to case, as the framework's tag test does (without its debug assertion).
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (processor.parameters.state.getType().toString()))
        return;
    if (const auto content = readContent (*xml))
        adopt (*content);
}

std::optional<StateBlock::Content> StateBlock::readContent (const juce::XmlElement& root) const
{
    const auto attributes = KnownAttributes::of (root, rootAttributes);
    if (!attributes)
        return std::nullopt;

    Content content;
    content.uiWidth = static_cast<int> (attributes->integerOr ("uiWidth", -intLimits - 1, intLimits, 0));
    content.program = static_cast<int> (attributes->integerOr ("program", -intLimits - 1, intLimits, 0));
    // A trim that is not a finite float counts as no calibration at all.
    if (const auto trimDb = attributes->number ("calTrimDb", -largestFloat, largestFloat))
        content.calibration = std::pair (static_cast<float> (*trimDb),
                                         attributes->floatOr ("calSongLufs", mz48::LevelLearner::targetLufs));
    content.learnedInBounce = attributes->integerOr ("learnedInBounce", 0, 1, 0) != 0;

    // The tree takes the type the processor's tree has, whatever the case of the block's tag.
    content.parameters = juce::ValueTree (processor.parameters.state.getType());
    for (const auto* child : root.getChildIterator())
    {
        if (child->hasTagName (parameterTag))
        {
            if (!readParameter (*child, content.parameters))
                return std::nullopt;
        }
        else if (child->hasTagName (bounceReportTag))
        {
            if (content.report)
                return std::nullopt;
            content.report = readReport (*child);
            if (!content.report)
                return std::nullopt;
        }
    }
    addMissingParameters (content.parameters);
    return content;
}

void StateBlock::addMissingParameters (juce::ValueTree& tree) const
{
    // The framework would add them itself, without a value when the parameter already stood at
    // its default: a later save would then lack the value and save differently once reloaded.
    for (auto* const parameter : processor.getParameters())
    {
        auto* const ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged != nullptr && !tree.getChildWithProperty (idName, ranged->getParameterID()).isValid())
            tree.appendChild (parameterChild (ranged->getParameterID(), defaultOf (*ranged)), nullptr);
    }
}

bool StateBlock::readParameter (const juce::XmlElement& child, juce::ValueTree& tree) const
{
    const auto attributes = KnownAttributes::of (child, parameterAttributes);
    if (!attributes)
        return false;
    const auto id = attributes->text ("id");
    auto* const parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return true; // not one of ours: left behind
    if (tree.getChildWithProperty (idName, id).isValid())
        return false;

    // A value that is missing, not a number or beyond a float plays as the default. The tree
    // holds the value the parameter takes, inside its range and on its steps: the framework
    // writes a value back to the tree only when the parameter moved, so an "inTrim" of 1 loaded
    // where it stood at 0 would otherwise be saved as 1 here and as 0 after the next load.
    const float value = attributes->floatOr ("value", defaultOf (*parameter));
    tree.appendChild (parameterChild (id, parameter->convertFrom0to1 (parameter->convertTo0to1 (value))), nullptr);
    return true;
}

std::optional<mz48::BounceReport> StateBlock::readReport (const juce::XmlElement& held)
{
    static const auto names = reportAttributes();
    const auto attributes = KnownAttributes::of (held, names);
    if (!attributes)
        return std::nullopt;

    mz48::BounceReport figures;
    figures.time = attributes->integerOr ("time", std::numeric_limits<juce::int64>::min(),
                                          std::numeric_limits<juce::int64>::max(), 0);
    for (const auto& field : nolq::PublishedReport::fields)
        figures.*field.figure = attributes->floatOr (field.key, figures.*field.figure);
    // Reports saved before the heard time was kept counted every second as heard.
    if (!attributes->has ("heardSeconds"))
        figures.heardSeconds = figures.seconds;
    return figures;
}

void StateBlock::adopt (const Content& content)
{
    if (auto* const paramUndo = processor.getParamUndo())
        paramUndo->invalidateHistory();

    // Nor may a trim found before the load overwrite the "inTrim" it brings.
    processor.pendingAutoTrim = 1.0f;

    processor.uiWidth = content.uiWidth;
    processor.currentProgram = juce::jlimit (0, processor.getNumPrograms() - 1, content.program);
    if (content.calibration)
        restoreCalibration (content.calibration->first, content.calibration->second);
    processor.learnedInBounce = content.learnedInBounce;
    if (content.report)
        storeReport (*content.report);

    processor.parameters.replaceState (content.parameters);
}

void StateBlock::storeReport (const mz48::BounceReport& figures)
{
    auto& report = processor.report;
    // Raised first: while a report is held the audio thread leaves the values alone.
    processor.reportHeld = true;
    report.time = figures.time;
    for (const auto& field : nolq::PublishedReport::fields)
        report.*field.published = figures.*field.figure;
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

} // namespace nolq
