#pragma once

#include <string>

/** Every format's module copied into a fresh folder with the fixture container beside it, as a
    user installs them. Made once for the whole run. */
namespace installedModules
{
    std::string vst2Module();
    std::string vst3Bundle();
    std::string vst3ModuleFile();   // the shared object inside the bundle
    std::string vst3Container();    // the container beside it
    std::string lv2Folder();   // the folder that holds the LV2 bundle
    const char* lv2Uri();
}
