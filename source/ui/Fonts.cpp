/*
 * Loads the panel typefaces into one shared Fonts set, builds juce::Font objects from it, and
 * fills the glyph cache on a background thread before the text is needed. The set lives as long as
 * some SharedResourcePointer holds it. fontWarmUpState ties the parts together: the Fonts
 * constructor sets it to 0, startFontWarmUp claims it with 1, and the end of the warm-up makes it
 * 2. The set should exist before the warm-up starts, because constructing it later puts the state
 * back to 0.
 */
#include "ui/Fonts.h"

#include "ui/SerialisedTypeface.h"

#include <NOLQBinaryData.h>

#include <juce_core/juce_core.h>

#include <memory>

namespace mz48ui
{

// 0 not started, 1 running, 2 finished or impossible to start.
std::atomic<int> fontWarmUpState{0};

bool panelFacesCover (juce::juce_wchar c)
{
    // The character set resources/derive_faces.py keeps in both faces.
    switch (c)
    {
    case 0x2013:
    case 0x2014:
    case 0x2018:
    case 0x2019:
    case 0x201c:
    case 0x201d:
    case 0x2022:
    case 0x2026:
    case 0x2192:
    case 0x2212:
        return true;
    default:
        // Printable ASCII and the upper half of Latin-1; the control codes from 0x7f to 0x9f
        // between them are left out.
        return (c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff);
    }
}

namespace
{
// Read and written under preloadStatusLock, since the warm-up thread writes it while other threads
// may ask for it.
juce::String preloadStatus;
juce::SpinLock preloadStatusLock;
std::atomic<bool> preloadStatusPublished{false};

std::atomic<int> fontSetsCreated{0};
std::atomic<int> fontSetsAlive{0};
std::atomic<int> warmUpsStarted{0};

/** A new platform sans-serif typeface, used by one slot alone for what the embedded faces lack. */
juce::Typeface::Ptr privatePlatformFace (bool bold)
{
    return juce::Font::getDefaultTypefaceForFont (
        juce::Font (juce::Font::getDefaultSansSerifFontName(), bold ? "Bold" : "Regular", 12.0f));
}

juce::Typeface::Ptr loadFace (const char* data, int size, bool bold)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
    return new SerialisedTypeface (std::move (face), privatePlatformFace (bold), panelFacesCover);
}

/** JUCE's software renderer makes its glyph cache on first use without a lock; drawing one glyph
    here, before any warm-up thread exists, makes sure it is made on this thread. */
void makeGlyphCache (const juce::Typeface::Ptr& face)
{
    juce::Image scratch (juce::Image::ARGB, 8, 8, true, juce::NativeImageType());
    juce::Graphics g (scratch);
    g.setFont (fontFromTypeface (face, 6.0f, 0.0f));
    g.drawSingleLineText ("A", 0, 6);
}
} // namespace

Fonts::Fonts()
{
    fontWarmUpState.exchange (0);
    regular = loadFace (NOLQBinaryData::NOLQPanelCnRegular_ttf, NOLQBinaryData::NOLQPanelCnRegular_ttfSize, false);
    // Medium has no face of its own, so weights 0 and 1 draw alike; the five slots share two
    // loaded faces.
    medium = regular;
    bold = loadFace (NOLQBinaryData::NOLQPanelCnBold_ttf, NOLQBinaryData::NOLQPanelCnBold_ttfSize, true);
    valueRegular = regular;
    valueBold = bold;
    makeGlyphCache (regular);
    ++fontSetsCreated;
    ++fontSetsAlive;
}

Fonts::~Fonts()
{
    // The slots are released before the count drops, so fontSetsAlive doesn't report the set gone
    // while it still holds typefaces.
    valueBold = nullptr;
    valueRegular = nullptr;
    bold = nullptr;
    medium = nullptr;
    regular = nullptr;
    --fontSetsAlive;
}

juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height, float tracking)
{
    // withHeight and withExtraKerningFactor keep the typeface; style changes would drop it.
    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (tracking);
}

float textWidth (const juce::Font& f, const juce::String& text)
{
    return f.getStringWidthFloat (text);
}

Fonts& fonts()
{
    // This holder gives up its share on return, so the reference is valid only while another
    // holder keeps the set alive. Without one, each call would also build and destroy a whole set.
    const juce::SharedResourcePointer<Fonts> holder;
    return holder.get();
}

juce::Font font (float height, int weight, float tracking)
{
    auto& set = fonts();
    // Weights below 0 count as regular and those above 2 as bold.
    const auto& face = weight <= 0 ? set.regular : (weight == 1 ? set.medium : set.bold);
    return fontFromTypeface (face, height, tracking);
}

juce::Font valueFont (float height, bool bold, float tracking)
{
    auto& set = fonts();
    return fontFromTypeface (bold ? set.valueBold : set.valueRegular, height, tracking);
}

juce::Font headingFont (float size)
{
    return font (size * 1.18f, 2, 0.05f);
}

namespace
{
void drawWarmUpLine (juce::Graphics& g, const juce::String& text, const juce::Font& f)
{
    g.setFont (f);
    g.setColour (juce::Colour (0xffffffff));
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, 640.0f, 48.0f), juce::Justification::centredLeft, false);
}

void warmUpFonts()
{
    // Keeps the set alive for the whole run, so the font calls below stay valid even if every
    // other holder goes meanwhile.
    const juce::SharedResourcePointer<Fonts> holder;

    // exchange returns the previous value, so only the first warm-up in the process writes the
    // status.
    if (!preloadStatusPublished.exchange (true))
    {
        const juce::SpinLock::ScopedLockType sl (preloadStatusLock);
        preloadStatus = "not macOS";
    }

    // This image is never shown and the lines overwrite one another; the drawing matters only for
    // the glyphs it leaves in the cache.
    juce::Image warmUpImage (juce::Image::ARGB, 640, 48, true, juce::NativeImageType());
    const auto warmUpText =
        juce::String ("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 +-.,:;%/()[]&'!?#=<>") +
        juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 \xe2\x80\x93 \xe2\x80\x94 \xe2\x88\x92 \xe2\x80\xa6"));
    // Includes characters that panelFacesCover rejects, so the platform face is warmed too.
    const juce::String warmUpExtraText (juce::CharPointer_UTF8 ("\xe2\x96\xbe \xc3\xa9 \xe2\x9c\x93"));

    {
        juce::Graphics g (warmUpImage);
        drawWarmUpLine (g, warmUpExtraText, font (11.0f, 1, 0.0f));
    }

    const auto upperText = warmUpText.toUpperCase();
    // Glyphs are cached per font height, so a size missing here is rendered on its first real use.
    // headingFont scales by 1.18, so size 10 warms 11.8.
    for (const auto size : {9.0f, 9.5f, 10.0f, 10.5f, 11.0f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 17.0f, 20.0f, 22.0f})
    {
        juce::Graphics g (warmUpImage);
        drawWarmUpLine (g, warmUpText, font (size, 0, 0.0f));
        drawWarmUpLine (g, warmUpText, font (size, 1, 0.0f));
        drawWarmUpLine (g, warmUpText, font (size, 2, 0.0f));
        drawWarmUpLine (g, upperText, headingFont (size));
        drawWarmUpLine (g, warmUpText, valueFont (size, true, 0.0f));
        drawWarmUpLine (g, warmUpText, valueFont (size, false, 0.0f));
    }

    int expected = 1;
    // Moves only from 1 to 2. If a Fonts constructor has reset the state to 0 since the start, it
    // stays 0 and a new warm-up can be claimed.
    fontWarmUpState.compare_exchange_strong (expected, 2);
}
} // namespace

void startFontWarmUp()
{
    int expected = 0;
    // Lets exactly one caller through per reset; calls during or after a warm-up return here.
    if (!fontWarmUpState.compare_exchange_strong (expected, 1))
        return;

    ++warmUpsStarted;

    // A launched thread deletes itself when it ends; JUCE 7 may still hold that thread's
    // start lock then, so the warm-up begins only once the launch has fully returned.
    const auto launched = std::make_shared<std::atomic<bool>> (false);
    const bool started = juce::Thread::launch (juce::Thread::Priority::low, [launched] {
        while (!launched->load())
            juce::Thread::sleep (1);
        warmUpFonts();
    });

    if (started)
        launched->store (true);
    else
        fontWarmUpState.store (2);
}

bool fontsWarm()
{
    return fontWarmUpState.load() == 2;
}

bool fontWarmUpRunning()
{
    return fontWarmUpState.load() == 1;
}

juce::String backgroundPreloadStatus()
{
    const juce::SpinLock::ScopedLockType sl (preloadStatusLock);
    // The copy is made before the lock is released. It is empty until a warm-up has written it.
    return preloadStatus;
}

FontSetCounts fontSetCounts()
{
    // Three separate loads, not one snapshot: a set created or destroyed in between can make the
    // counts disagree briefly.
    return {fontSetsCreated.load(), fontSetsAlive.load(), warmUpsStarted.load()};
}

} // namespace mz48ui
