#include "TempFolder.h"

#include <cstdlib>

TempFolder::TempFolder()
{
    const auto* root = std::getenv ("ZP_TEST_TMP");
    const auto base = root != nullptr ? juce::File (root) : juce::File::getSpecialLocation (juce::File::tempDirectory);

    folder = base.getNonexistentChildFile ("zp_test", "", false);
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}
