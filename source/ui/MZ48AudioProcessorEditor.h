#pragma once

#include "ui/ActivityStrip.h"
#include "ui/BounceSelector.h"
#include "ui/CheckReport.h"
#include "ui/Fonts.h"
#include "ui/Knob.h"
#include "ui/Logo.h"
#include "ui/Look.h"
#include "ui/Meter.h"
#include "ui/StatusPill.h"
#include "ui/TickPacer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class MZ48AudioProcessor;

/** The plug-in's window. Every child is laid out once in a 760 x 460 design space held by
    Content, and the window is resized by scaling Content, never by laying out again. Everything
    that moves is pulled from the processor's published atomics by a 33 ms tick, run by the
    window's vertical blank where one comes and by its timer elsewhere (TickPacer).

    Tests look at what it shows through const views and drive it through one test peer. Message
    thread only. */
class MZ48AudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    /** One row of the checks report. */
    using CheckRow = mz48::CheckRow;

    /** The fixed 760 x 460 face that holds every widget in design coordinates. */
    class Content : public juce::Component
    {
    public:
        explicit Content (MZ48AudioProcessorEditor& editor);
        /** The textured panel, captions, scale labels, section rules, logo, product word and footer. */
        void paint (juce::Graphics& g) override;

        MZ48AudioProcessorEditor* owner;
        /** Held for the editor's life, so that painting does not build the logo again each time. */
        juce::SharedResourcePointer<qzk::Logo> logo;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    /** Gives the editor the keyboard focus on a click outside a text field, so Ctrl+Z reaches it. */
    class ClickFocus : public juce::MouseListener
    {
    public:
        explicit ClickFocus (MZ48AudioProcessorEditor& editor);
        void mouseDown (const juce::MouseEvent& e) override;

        MZ48AudioProcessorEditor* owner;
    };

    /** Keeps the tooltip window only while the mouse is over the editor: with the mouse
        elsewhere, the window's two polls (its own timer and the desktop's mouse watch) do not
        wake the process. */
    class HoverTips : public juce::MouseListener
    {
    public:
        explicit HoverTips (MZ48AudioProcessorEditor& editor);
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;

        MZ48AudioProcessorEditor* owner;
    };

    /** Declared first so that its line is the very last one the editor traces. */
    class DestroyTrace
    {
    public:
        explicit DestroyTrace (MZ48AudioProcessor& processor);
        ~DestroyTrace();

        MZ48AudioProcessor& processor;

        JUCE_DECLARE_NON_COPYABLE (DestroyTrace)
    };

    /** The checks panel "READY TO SEND?": the bounce target, the six report rows with their
        LEDs, HEAR buttons and sentences, the status line, a close button and "START AGAIN".
        Its clickable areas are recorded while painting. */
    class ReadyPanel : public juce::Component
    {
    public:
        explicit ReadyPanel (MZ48AudioProcessorEditor& editor);
        ~ReadyPanel() override;

        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        /** What a point of the panel hits; the HEAR button of row i is firstHearItem + i. */
        enum HitItem : int
        {
            noItem = -1,
            closeItem = 0,
            startAgainItem = 1,
            firstHearItem = 10
        };

        /** The HitItem at a point, firstHearItem + i for the HEAR button of row i. */
        int hitTestItem (juce::Point<float> p) const;

        /** Takes the report refreshReport built, and repaints the rows and the status line that
            read differently (every row when the listen mode changed). */
        void setReport (std::vector<CheckRow> newRows, const juce::String& newStatusLine);

        const mz48ui::BounceSelector& getBounceSelector() const noexcept { return bounceSelector; }
        const std::vector<CheckRow>& getRows() const noexcept { return rows; }
        const juce::String& getStatusLine() const noexcept { return statusLine; }
        juce::Rectangle<float> getCloseArea() const noexcept { return closeArea; }
        juce::Rectangle<float> getStartAgainArea() const noexcept { return startAgainArea; }
        const std::vector<juce::Rectangle<float>>& getHearAreas() const noexcept { return hearAreas; }
        int getHoverItem() const noexcept { return hoverItem; }

    private:
        mz48ui::BounceSelector bounceSelector;           ///< bound to "bounceFor"
        std::vector<CheckRow> rows;                      ///< written only by refreshReport
        juce::String statusLine;                         ///< written only by refreshReport
        MZ48AudioProcessorEditor& editor;                ///< the owner
        juce::Rectangle<float> closeArea;                ///< recorded by paint
        juce::Rectangle<float> startAgainArea;           ///< recorded by paint
        std::vector<juce::Rectangle<float>> hearAreas;   ///< one per row; empty for a row without HEAR
        int hoverItem = noItem;                          ///< item under the mouse
        mz48::ListenMode shownMode = mz48::listenNormal; ///< the listen mode of the last setReport

        void onBounceForChanged();
        void paintRow (juce::Graphics& g, size_t index, mz48::ListenMode mode);
        /** The area row i may draw on: its band and what a long sentence runs into below it. */
        juce::Rectangle<int> rowArea (size_t index) const;

        friend class MZ48AudioProcessorEditor;
        friend struct MZ48AudioProcessorEditorTestPeer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadyPanel)
    };

    /** Builds the editor; only the processor's createEditor calls it. */
    explicit MZ48AudioProcessorEditor (MZ48AudioProcessor& processor);
    /** Stops the timer and switches listening off before anything is taken down. */
    ~MZ48AudioProcessorEditor() override;

    /** The plain background behind Content. */
    void paint (juce::Graphics& g) override;
    /** Ctrl+Z undoes and Ctrl+Shift+Z redoes a parameter gesture; true when the key was one of them. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Scales Content to the width and remembers the width in the processor. */
    void resized() override;
    /** The 33 ms tick: the start-up reveal, then meters, strip, tooltips and pills. */
    void timerCallback() override;

    /** Clicks do not take the focus, except in text fields made later by a value box. */
    static void disableClickFocus (juce::Component& component);

    /** The design space every child is laid out in. */
    static constexpr int designWidth = 760;
    static constexpr int designHeight = 460;

    /** What a test may look at; the test peer drives the rest. */
    const Content& getContent() const noexcept { return content; }
    const mz48ui::Look& getLook() const noexcept { return look; }
    const mz48ui::Fonts& getSharedFonts() const noexcept { return sharedFonts.get(); }
    const mz48ui::Knob& getFinishKnob() const noexcept { return finishKnob; }
    const mz48ui::Knob& getBalanceKnob() const noexcept { return balanceKnob; }
    const mz48ui::Meter& getInMeter() const noexcept { return inMeter; }
    const mz48ui::Meter& getOutMeter() const noexcept { return outMeter; }
    const mz48ui::ActivityStrip& getActivityStrip() const noexcept { return activityStrip; }
    const mz48ui::StatusPill& getLevelPill() const noexcept { return levelPill; }
    const mz48ui::StatusPill& getChecksPill() const noexcept { return checksPill; }
    const mz48ui::StatusPill& getComparePill() const noexcept { return comparePill; }
    const ReadyPanel& getReadyPanel() const noexcept { return readyPanel; }
    bool isShown() const noexcept { return shown; }
    /** Whether the tooltip window exists: only while the mouse is over the editor. */
    bool hasTooltipWindow() const noexcept { return tooltipWindow.has_value(); }
    const mz48ui::TickPacer& getTickPacer() const noexcept { return tickPacer; }
    bool isChecksOpen() const noexcept { return checksOpen; }
    double getStartMs() const noexcept { return startMs; }
    const std::array<float, 5>& getActivitySmoothed() const noexcept { return activitySmoothed; }
    int getTick() const noexcept { return tick; }

private:
    DestroyTrace destroyTrace;
    bool shown = false;        ///< Content has been revealed; never cleared
    bool textInputOff = false; ///< whether the native window's text input context was switched off
    double startMs = 0.0;      ///< high-resolution ms of the first start-up step; 0 = not started
    ClickFocus clickFocus;
    MZ48AudioProcessor& processor;
    mz48ui::Look look;
    juce::SharedResourcePointer<mz48ui::Fonts> sharedFonts;
    Content content;
    std::optional<juce::TooltipWindow> tooltipWindow; ///< made by hoverTips while the mouse is over the editor
    mz48ui::Knob finishKnob;
    mz48ui::Knob balanceKnob;
    mz48ui::Meter inMeter;
    mz48ui::Meter outMeter;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> finishAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> balanceAttachment;
    mz48ui::ActivityStrip activityStrip;
    mz48ui::StatusPill levelPill;
    mz48ui::StatusPill checksPill;
    mz48ui::StatusPill comparePill;
    ReadyPanel readyPanel;
    bool checksOpen = false;                 ///< the checks panel is open
    std::array<float, 5> activitySmoothed{}; ///< in the strip's order, 0..1
    int tick = 0;                            ///< ticks since Content was shown
    HoverTips hoverTips;
    mz48ui::TickPacer tickPacer; ///< last, so that the tick stops before anything else goes

    /** Keeps Content hidden until the fonts are warm or 1.5 s have passed, then shows it. */
    void advanceStartup();
    /** Sizes and places one knob in design coordinates (all in design pixels). */
    void placeKnob (mz48ui::Knob& knob, int centreX, int top, int diameter, int textBoxWidth);
    /** The "inTrim" attachment's callback, dB. */
    void showInTrim (float trimDb);
    /** Rebuilds the checks report into the panel, which repaints what of it changed. */
    void refreshReport();
    /** Sets the LEVEL and CHECKS pills, refreshing the report on the way. */
    void refreshPills();
    /** Opens or closes the checks panel; closing switches listening off. */
    void setChecksOpen (bool open);

    void onLevelPillClick();
    void onChecksPillClick();
    void onSaturateToggle();
    void onComparePillClick();

    void lookUpNativeWindow();
    float rawParameter (const char* id) const;
    bool masteringChosen() const;

    friend struct MZ48AudioProcessorEditorTestPeer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MZ48AudioProcessorEditor)
};
