// The standalone application: JUCE's own standalone window and its Options menu,
// started only where a display exists.

#include "core/Platform.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace
{
// JUCE calls initialise() once at start and shutdown() at the end. The window may never be
// created, so the quit path has to cope with a null mainWindow.
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#else
        options.folderName = "";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Without a display the window system cannot start; say so rather than crash.
        if (! nolq::platform::hasDisplay())
        {
            std::cerr << getApplicationName() << ": no display is available, so no window can be shown.\n"
                      << "The VST3 plug-in needs no display of its own: load it in a host." << std::endl;
            // quit() only asks the message loop to end, so the return is needed to keep the window
            // from being built; the process then exits with code 1.
            setApplicationReturnValue (1);
            quit();
            return;
        }

        // The final false leaves the settings file owned by appProperties, which must therefore
        // outlive the window.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        // The window goes first because it uses those settings; saving afterwards also catches
        // changes made while it closes.
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // Saved before any dialog is dismissed, and again on each retry.
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            // Cancelled dialogs need the message loop to run before they unwind, so quitting is
            // tried again after 100 ms until none is left. The callback captures nothing and looks
            // the application up afresh, since it may be gone by then.
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    // Ownership passes to JUCE's startup code.
    return new StandaloneApp();
}
