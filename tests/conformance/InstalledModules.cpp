/*
 * Copies each format's module and the fixture container into one temporary folder and tells
 * callers where each copy lies. The functions that return a path go through one function-local
 * static, so the first of them to be called does all the copying and later calls only read stored
 * paths. The static's destructor deletes the folder at normal process exit, so the paths hold
 * until then.
 */
#include "InstalledModules.h"

#include <juce_core/juce_core.h>

namespace
{
struct Installation
{
    Installation()
    {
        const auto* base = std::getenv ("ZP_TEST_TMP");
        const auto parent = base != nullptr ? juce::File (base) : juce::File::getSpecialLocation (juce::File::tempDirectory);
        // Picks a name not yet taken under the parent, so the copies do not mix with a folder that
        // is already there.
        folder = parent.getNonexistentChildFile ("zp_conformance", {}, false);
        folder.createDirectory();

        const juce::File container (ZP_FIXTURE_CONTAINER);

        vst2 = folder.getChildFile ("vst/libZantor_Perkal.so");
        vst2.getParentDirectory().createDirectory();
        juce::File (ZP_VST2_MODULE).copyFileTo (vst2);
        container.copyFileTo (vst2.getSiblingFile (container.getFileName()));

        vst3 = folder.getChildFile ("vst3/Zantor_Perkal.vst3");
        vst3.getParentDirectory().createDirectory();
        juce::File (ZP_VST3_BUNDLE).copyDirectoryTo (vst3);
        // The container goes beside the shared object deep in the bundle, not at the bundle's
        // root.
        container.copyFileTo (vst3.getChildFile ("Contents/x86_64-linux").getChildFile (container.getFileName()));

        lv2 = folder.getChildFile ("lv2");
        const auto bundle = lv2.getChildFile ("Zantor_Perkal.lv2");
        bundle.createDirectory();
        juce::File (ZP_LV2_BUNDLE).copyDirectoryTo (bundle);
        container.copyFileTo (bundle.getChildFile (container.getFileName()));
    }

    ~Installation() { folder.deleteRecursively(); }

    juce::File folder, vst2, vst3, lv2;
};

Installation& installation()
{
    static Installation once;
    return once;
}
} // namespace

namespace installedModules
{
std::string vst2Module() { return installation().vst2.getFullPathName().toStdString(); }
std::string vst3Bundle() { return installation().vst3.getFullPathName().toStdString(); }

std::string vst3ModuleFile()
{
    return installation().vst3.getChildFile ("Contents/x86_64-linux/Zantor_Perkal.so").getFullPathName().toStdString();
}

std::string vst3Container()
{
    return installation().vst3.getChildFile ("Contents/x86_64-linux/Zantor_Perkal.bin").getFullPathName().toStdString();
}

std::string lv2Folder() { return installation().lv2.getFullPathName().toStdString(); }
// Comes from the build settings and starts no copying; the bundle it names is there only once a
// path has been asked for.
const char* lv2Uri() { return ZP_LV2_URI; }
} // namespace installedModules
