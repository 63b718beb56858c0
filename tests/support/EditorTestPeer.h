#pragma once

#include "ui/MZ48AudioProcessorEditor.h"

/** Drives an editor as a user or its timer would: its widgets to click, drag or move, the
    start-up clock to wind on and the refreshes to run. For looking, the editor's const views
    are enough. */
struct MZ48AudioProcessorEditorTestPeer
{
    using Editor = MZ48AudioProcessorEditor;

    explicit MZ48AudioProcessorEditorTestPeer (Editor& e)
        : editor (e), content (e.content), clickFocus (e.clickFocus), hoverTips (e.hoverTips),
          finishKnob (e.finishKnob), balanceKnob (e.balanceKnob), inMeter (e.inMeter), outMeter (e.outMeter),
          activityStrip (e.activityStrip), levelPill (e.levelPill), checksPill (e.checksPill),
          comparePill (e.comparePill), readyPanel (e.readyPanel), startMs (e.startMs),
          activitySmoothed (e.activitySmoothed)
    {
    }

    /** The checks panel's rows, to plant a report the figures would not give. */
    static std::vector<Editor::CheckRow>& rowsOf (Editor::ReadyPanel& panel) { return panel.rows; }
    /** The checks panel's bounce target selector, to click. */
    static mz48ui::BounceSelector& bounceSelectorOf (Editor::ReadyPanel& panel) { return panel.bounceSelector; }

    void refreshReport() { editor.refreshReport(); }
    void refreshPills() { editor.refreshPills(); }
    void setChecksOpen (bool open) { editor.setChecksOpen (open); }
    void showInTrim (float trimDb) { editor.showInTrim (trimDb); }
    /** Leaves the ticks to the test: neither the timer nor the window's vertical blank runs them. */
    void tickByHandOnly()
    {
        editor.tickPacer.stop();
        editor.stopTimer();
    }

    Editor& editor;
    Editor::Content& content;
    Editor::ClickFocus& clickFocus;
    Editor::HoverTips& hoverTips;
    mz48ui::Knob& finishKnob;
    mz48ui::Knob& balanceKnob;
    mz48ui::Meter& inMeter;
    mz48ui::Meter& outMeter;
    mz48ui::ActivityStrip& activityStrip;
    mz48ui::StatusPill& levelPill;
    mz48ui::StatusPill& checksPill;
    mz48ui::StatusPill& comparePill;
    Editor::ReadyPanel& readyPanel;
    double& startMs;
    std::array<float, 5>& activitySmoothed;
};

/** The peer of an editor, made where it is used. */
inline MZ48AudioProcessorEditorTestPeer peerOf (MZ48AudioProcessorEditor& editor)
{
    return MZ48AudioProcessorEditorTestPeer (editor);
}
