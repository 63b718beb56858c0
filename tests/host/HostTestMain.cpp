#include "support/LenientXErrors.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // A JUCEApplication would install JUCE's own X error handlers; a plain main() must not let
    // a harmless protocol error from an editor window end the whole test run.
    testsupport::installLenientXErrorHandler();

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
