#include "TempFolder.h"

#include <cstdlib>
#include <unistd.h>

TempFolder::TempFolder()
{
    const auto* root = std::getenv ("ZP_TEST_TMP");
    const auto base = root != nullptr ? juce::File (root) : juce::File::getSpecialLocation (juce::File::tempDirectory);

    // Test programs run side by side: the process id keeps two of them from picking the same
    // free name at once and deleting each other's files.
    folder = base.getNonexistentChildFile ("zp_test_" + juce::String ((int) ::getpid()), "", false);
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}
