// MZ48AudioProcessorEditor's 33 ms tick: the start-up reveal, meters, strip, tooltips and pills,
// and the checks report it rebuilds from the processor's published values.

#include "core/MZ48AudioProcessor.h"
#include "core/Parameters.h"
#include "ui/EditorTexts.h"
#include "ui/MZ48AudioProcessorEditor.h"

#include <cmath>

namespace
{
constexpr double startupTimeoutMs = 1500.0;
constexpr float pillPhaseStep = 0.25f; // radians per tick
} // namespace

float MZ48AudioProcessorEditor::rawParameter (const char* id) const
{
    const auto* value = processor.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

bool MZ48AudioProcessorEditor::masteringChosen() const
{
    // From the parameter itself, not the tree's raw copy: the report is rebuilt from inside the
    // selector's change callback, which JUCE calls before it updates the raw copy.
    if (const auto* bounceFor = processor.parameters.getParameter (paramId::bounceFor))
        return ParameterDefinition::isOn (bounceFor->convertFrom0to1 (bounceFor->getValue()));
    return false;
}

void MZ48AudioProcessorEditor::lookUpNativeWindow()
{
    // Switching the native text input context off is a platform step this build does not take:
    // only the window is looked up, and textInputOff stays false.
    if (auto* peer = getPeer())
        juce::ignoreUnused (peer->getNativeHandle());
}

void MZ48AudioProcessorEditor::timerCallback()
{
    if (!textInputOff)
        lookUpNativeWindow();

    if (!shown)
    {
        advanceStartup();
        if (!shown)
            return;
    }

    for (size_t i = 0; i < activitySmoothed.size(); ++i)
    {
        const float a = processor.stageActivity[i].load();
        float& s = activitySmoothed[i];
        s = s + (a - s) * (a > s ? 0.5f : 0.12f);
    }
    const bool stripActive = processor.signalPresent.load() && !processor.compareOn.load() &&
                             !ParameterDefinition::isOn (rawParameter (paramId::bypass));
    activityStrip.setStages (activitySmoothed, stripActive);

    const float saturateLevel = rawParameter (paramId::finish) / params::finish.maximum;
    const bool saturateOn = ParameterDefinition::isOn (rawParameter (paramId::saturate));
    if (saturateOn != activityStrip.saturateOn || std::abs (saturateLevel - activityStrip.saturateLevel) > 0.004f)
        activityStrip.setSaturate (saturateOn, saturateLevel);

    // Mark and readout first: setLevel repaints what of them changed along with the bar.
    const bool mastering = ParameterDefinition::isOn (rawParameter (paramId::bounceFor));
    outMeter.mark = mz48ui::outMark (mastering);
    outMeter.readout = mz48ui::outReadout (mastering);

    // Exchanged, not read: the audio thread's running maxima restart after every tick, so no peak is lost.
    inMeter.setLevel (processor.inputPeak.exchange (0.0f));
    outMeter.setLevel (processor.outputPeak.exchange (0.0f));

    inMeter.setTooltip (mz48ui::inMeterTooltip (inMeter.longHold, processor.appliedAutoTrim.load()));

    levelPill.phase += pillPhaseStep;
    checksPill.phase += pillPhaseStep;

    const bool bypassed = processor.compareOn.load() || ParameterDefinition::isOn (rawParameter (paramId::bypass));
    const auto compare = mz48ui::comparePillState (bypassed);
    comparePill.setState (compare.text, compare.colour, false);
    comparePill.setTooltip (compare.tooltip);

    ++tick;
    if (tick % 3 == 0)
        refreshPills();
}

void MZ48AudioProcessorEditor::advanceStartup()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (startMs == 0.0)
        startMs = now;
    const double elapsed = now - startMs;

    if (!mz48ui::fontsWarm() && elapsed < startupTimeoutMs)
        return;
    if (!mz48ui::fontsWarm())
        processor.trace ("editor: fonts still warming after 1.5 s; showing the window anyway");

    if (!textInputOff)
        lookUpNativeWindow();

    const auto status = mz48ui::backgroundPreloadStatus();
    processor.trace (juce::String ("editor: text input context ") +
                     (textInputOff ? "off (only text fields have one)" : "unchanged (no window yet)") +
                     "; background preload: " + status);
    processor.trace ("editor: fonts warm after " + juce::String (juce::roundToInt (elapsed)) +
                     " ms waiting; showing the window");

    shown = true;
    content.setVisible (true);
}

//==============================================================================
void MZ48AudioProcessorEditor::refreshReport()
{
    mz48::ReportFigures f;
    static_cast<mz48::BounceReport&> (f) = processor.report.load();
    f.mastering = masteringChosen();
    f.listenMode = processor.listenMode.load();
    f.reportHeld = processor.reportHeld.load();

    readyPanel.setReport (mz48::checkRows (f), mz48::statusLine (f));
}

void MZ48AudioProcessorEditor::refreshPills()
{
    const auto level = mz48ui::levelPillState (processor.learnState.load(), processor.relearnSuggested.load(),
                                               processor.learnedInBounce.load(), processor.learnedTrimDb.load());
    levelPill.setState (level.text, level.colour, level.pulse);
    levelPill.setTooltip (level.tooltip);

    refreshReport();

    const auto checks = mz48ui::checksPillState (masteringChosen(), readyPanel.rows);
    checksPill.setState (checks.text, checks.colour, checks.pulse);
}

void MZ48AudioProcessorEditor::setChecksOpen (bool open)
{
    checksOpen = open;
    if (open)
    {
        refreshReport();
        readyPanel.setVisible (true);
        readyPanel.toFront (false);
    }
    else
    {
        processor.listenMode.exchange (mz48::listenNormal);
        refreshReport();
        readyPanel.setVisible (false);
    }
}
