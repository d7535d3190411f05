// Test entry point: JUCE's GUI side (message manager, fonts) is initialised once for the run, so
// processors, editors and offscreen painting work without a display.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    // Editors open at the scale the user chose last: a run started by hand must neither read a
    // developer's own choice nor leave one behind. CTest names a folder in the build already.
    juce::TemporaryFile settings;

    if (std::getenv ("ZP_SETTINGS_DIR") == nullptr)
        setenv ("ZP_SETTINGS_DIR", settings.getFile().getFullPathName().toRawUTF8(), 1);

    const auto result = RUN_ALL_TESTS();
    settings.getFile().deleteRecursively();
    return result;
}
