// Test entry point: JUCE's GUI side (message manager, fonts) is initialised once for the run, so
// processors, editors and offscreen painting work without a display.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
