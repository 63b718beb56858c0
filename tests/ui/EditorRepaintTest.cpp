// What the window shows after each tick is what a full paint of the editor shows, although the
// editor repaints only what changed. The window is simulated as the desktop keeps it: an image in
// which, after every tick, only the areas the editor asked to repaint are brought up to date.
// NOLQ_REPAINT_FRAMES=folder saves that image after every tick, to compare two builds.

#include "EditorTestSupport.h"

#include <cstring>

namespace
{

constexpr int designWidth = MZ48AudioProcessorEditor::designWidth;
constexpr int designHeight = MZ48AudioProcessorEditor::designHeight;

/** Collects the areas repainted in the editor (its own coordinates) instead of caching anything. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area.getIntersection (component.getLocalBounds()));
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> areas;
};

/** Pixels covered by a list of areas. */
int pixelsIn (juce::RectangleList<int> areas)
{
    areas.consolidate();
    int n = 0;
    for (const auto& r : areas)
        n += r.getWidth() * r.getHeight();
    return n;
}

/** The first pixel that differs, or (-1, -1). */
juce::Point<int> firstDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                return {x, y};
    return {-1, -1};
}

/** The inputs of one tick: the peaks taken since the last, the stages' activity and the signal flag. */
struct TickInput
{
    float inPeak = 0.0f, outPeak = 0.0f, activity = 0.0f;
    bool signal = false;
};

/** Silence, a ramp from -40 dBFS to 0 dBFS over 60 ticks, four ticks at the top, then silence
    long enough for the bar, the peak hold (45 ticks) and the long hold (120 ticks) to fall. */
TickInput inputAt (int tick)
{
    TickInput in;
    if (tick < 12 || tick >= 76)
        return in;
    const auto ramp = juce::jmin (1.0f, static_cast<float> (tick - 12) / 60.0f);
    const auto db = -40.0f + 40.0f * ramp;
    in.inPeak = juce::Decibels::decibelsToGain (db);
    in.outPeak = juce::Decibels::decibelsToGain (juce::jmin (db + 6.0f, -0.8f));
    in.activity = ramp;
    in.signal = true;
    return in;
}

constexpr int sequenceTicks = 240;

class EditorRepaint : public editortest::EditorFixture, public ::testing::WithParamInterface<int>
{
protected:
    RepaintRecorder* recorder = nullptr;
    juce::Image screen;

    void SetUp() override
    {
        EditorFixture::SetUp();
        makeShownEditor();
        // The ticks are driven by hand, one per step of the sequence.
        peerOf (*editor).tickByHandOnly();
        const int w = GetParam();
        editor->setSize (w, juce::roundToInt (w * static_cast<double> (designHeight) / designWidth));
        editor->setVisible (true);
        recorder = new RepaintRecorder (*editor);
        editor->setCachedComponentImage (recorder);
        screen = fullPaint();
        recorder->areas.clear();
    }

    juce::Image fullPaint() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    /** The areas asked for since the last call. */
    juce::RectangleList<int> takeAreas()
    {
        auto areas = recorder->areas;
        recorder->areas.clear();
        areas.consolidate();
        return areas;
    }

    /** Brings the window's image up to date where the editor asked for a repaint, with the
        pixels of a full paint, so that the renderer's rounding at the edges of a clip does not
        count. */
    void flush (const juce::Image& full)
    {
        const juce::Image::BitmapData from (full, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (screen, juce::Image::BitmapData::writeOnly);
        for (const auto& r : takeAreas())
            for (int y = r.getY(); y < r.getBottom(); ++y)
                std::memcpy (to.getPixelPointer (r.getX(), y), from.getPixelPointer (r.getX(), y),
                             static_cast<size_t> (r.getWidth() * from.pixelStride));
    }

    void tickWith (const TickInput& in)
    {
        for (auto& a : processor->stageActivity)
            a = in.activity;
        processor->signalPresent = in.signal;
        processor->inputPeak = in.inPeak;
        processor->outputPeak = in.outPeak;
        editor->timerCallback();
        testsupport::pumpPendingMessages();
    }

    /** What changes besides the levels, at fixed ticks of the sequence. */
    void changeStateAt (int tick)
    {
        auto& report = processor->report;
        switch (tick)
        {
        case 20:
            processor->learnState = mz48::learnListening; // LISTENING: the LEVEL pill pulses
            break;
        case 30:
            peerOf (*editor).setChecksOpen (true);
            break;
        case 40:
            report.seconds = report.heardSeconds = 30.0f;
            report.inputPeakDb = -4.0f;
            report.truePeakDb = -0.6f;
            break;
        case 55:
            setPlain (paramId::saturate, 1.0f);
            break;
        case 62:
            setPlain (paramId::finish, 7.3f);
            break;
        case 70:
            setPlain (paramId::bounceFor, 1.0f);
            break;
        case 80:
            report.lowCorrelation = 0.3f;
            report.lowSideDb = -9.0f;
            break;
        case 90:
            processor->learnState = mz48::learnLocked;
            processor->learnedTrimDb = -3.4f;
            break;
        case 100:
            processor->compareOn = true;
            break;
        case 110:
            peerOf (*editor).setChecksOpen (false);
            break;
        case 120:
            setPlain (paramId::inTrim, -2.5f);
            break;
        case 130:
            processor->compareOn = false;
            setPlain (paramId::bounceFor, 0.0f);
            break;
        default:
            break;
        }
    }

    static void saveFrame (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("NOLQ_REPAINT_FRAMES", {});
        if (folder.isEmpty())
            return;
        const auto file = juce::File (folder).getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
};

TEST_P (EditorRepaint, TheWindowShowsAtEveryTickWhatAFullPaintShows)
{
    juce::StringArray stale; // "tick at x, y" for every tick whose window differs from a full paint
    for (int tick = 0; tick < sequenceTicks; ++tick)
    {
        changeStateAt (tick);
        tickWith (inputAt (tick));
        const auto full = fullPaint();
        flush (full);
        saveFrame (screen, juce::String (GetParam()) + "/tick-" + juce::String (tick).paddedLeft ('0', 3));

        const auto where = firstDifference (screen, full);
        if (where.x >= 0)
            stale.add (juce::String (tick) + " at " + where.toString());
    }
    EXPECT_TRUE (stale.isEmpty()) << stale.joinIntoString ("; ");
}

TEST_P (EditorRepaint, AtRestNothingIsRepaintedAndAFallingBarRepaintsOnlyTheCellsItLeaves)
{
    const auto scale = static_cast<double> (GetParam()) / designWidth;
    const auto whole = static_cast<double> (editor->getWidth() * editor->getHeight());
    double worstFall = 0.0;
    for (int tick = 0; tick < sequenceTicks; ++tick)
    {
        tickWith (inputAt (tick));
        const auto pixels = pixelsIn (takeAreas());
        // Before the ramp and once the long hold has let go (tick 76 + 120): silence and nothing moving.
        if (tick < 12 || tick >= 200)
        {
            EXPECT_EQ (pixels, 0) << "tick " << tick;
        }
        // The bar falling 1.2 dB a tick, the peak and long holds letting go, the strip fading.
        if (tick >= 77 && tick < 200)
            worstFall = std::max (worstFall, pixels / whole);
    }
    // A lit cell with its glow is about 15 x 8 design pixels; both meters and the strip
    // repainted whole would be 19 % of the window.
    EXPECT_GT (worstFall, 0.0);
    EXPECT_LT (worstFall, 0.012) << "worst tick repaints " << worstFall * whole / (scale * scale) << " design pixels";
}

INSTANTIATE_TEST_SUITE_P (Widths, EditorRepaint, ::testing::Values (760, 1140));

} // namespace
