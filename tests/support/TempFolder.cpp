#include "TempFolder.h"

#include <cstdlib>
#include <unistd.h>

TempFolder::TempFolder()
{
    const auto* root = std::getenv ("ZP_TEST_TMP");
    const auto base = root != nullptr ? juce::File (root) : juce::File::getSpecialLocation (juce::File::tempDirectory);

    // Test programs run in parallel: the name carries the process and a random part, and the
    // folder is only taken when this process created it.
    for (;;)
    {
        const auto name = "zp_test_" + juce::String ((int) ::getpid()) + "_"
                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        folder = base.getChildFile (name);

        if (! folder.exists() && folder.createDirectory().wasOk())
            break;
    }
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}
