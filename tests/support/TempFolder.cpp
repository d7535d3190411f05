#include "TempFolder.h"

#include <cstdlib>

TempFolder::TempFolder()
{
    const auto* root = std::getenv ("ZP_TEST_TMP");
    const auto base = root != nullptr ? juce::File (root) : juce::File::getSpecialLocation (juce::File::tempDirectory);

    // Suites run in parallel processes: a name of this process's own, so two processes never
    // pick the same free name at the same moment and then delete each other's files.
    folder = base.getNonexistentChildFile ("zp_test_" + juce::String (juce::Uuid().toString()), "", false);
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}
