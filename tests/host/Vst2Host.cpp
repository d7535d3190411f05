/*
 * Loads a VST2 module with dlopen, hands the effect made by its entry point to the base class, and
 * leaves an error text when a step fails.
 */
#include "Vst2Host.h"

#include <dlfcn.h>

namespace
{
using EntryPoint = AEffect* (*) (AEffectDispatcherProc);
} // namespace

Vst2Host::Vst2Host (const std::string& modulePath)
{
    library = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        error = dlerror();
        return;
    }

    auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));

    if (entry == nullptr)
    {
        error = "no VSTPluginMain";
        return;
    }

    take (entry (reinterpret_cast<AEffectDispatcherProc> (&hostCallback)));
}

Vst2Host::~Vst2Host()
{
    // The effect's code lives in the library, so effClose must run before dlclose.
    close();

    if (library != nullptr)
        dlclose (library);
}
