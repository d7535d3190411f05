// The conformance suite's entry point: JUCE's GUI side runs on this thread, which is the host's
// message thread for every module loaded.

#include "HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

void releaseHostingFormats();

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // JUCE's LV2 hosting also reads ~/.lv2: a user's installed copy of the plug-in carries the
    // same URI and would be loaded instead of the build's own. A home of our own keeps it out.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zp_conformance_home", {}, false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        releaseHostingFormats();
    }

    home.deleteRecursively();
    return result;
}
