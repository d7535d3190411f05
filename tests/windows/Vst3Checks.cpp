/*
 * Walks through the life of a VST3 module: load, initialise, ask the factory for its classes,
 * create each audio class's component, then undo these steps in reverse order. Each stage runs
 * only if the one before it succeeded, and whatever was acquired is given back on the way out.
 * Results go to the caller's check list.
 */
#include "Vst3Checks.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <windows.h>

#include <cstring>

using namespace Steinberg;

namespace
{
using InitDllProc = bool (PLUGIN_API*) ();
using ExitDllProc = bool (PLUGIN_API*) ();
using GetFactoryProc = IPluginFactory* (PLUGIN_API*) ();

// Gives null when the module lacks the export, which the caller must test before calling. The step
// through void* avoids a compiler warning about casting between unrelated function types.
template <typename Proc>
Proc procOf (HMODULE module, const char* name)
{
    return reinterpret_cast<Proc> (reinterpret_cast<void*> (GetProcAddress (module, name)));
}
} // namespace

void checkVst3Module (const std::string& modulePath, CheckList& checks)
{
    auto module = LoadLibraryA (modulePath.c_str());

    if (! checks.expect (module != nullptr, "VST3 module loads", "error " + std::to_string (GetLastError())))
        return;

    auto initDll = procOf<InitDllProc> (module, "InitDll");
    auto exitDll = procOf<ExitDllProc> (module, "ExitDll");
    auto getFactory = procOf<GetFactoryProc> (module, "GetPluginFactory");

    // The short circuit keeps InitDll from being called unless all three exports exist, and
    // ExitDll from being called unless InitDll returned true.
    if (checks.expect (initDll != nullptr && exitDll != nullptr && getFactory != nullptr,
                       "VST3 entry points InitDll, ExitDll, GetPluginFactory")
        && checks.expect (initDll(), "VST3 InitDll"))
    {
        if (auto* factory = getFactory(); checks.expect (factory != nullptr, "VST3 factory"))
        {
            PFactoryInfo info {};
            factory->getFactoryInfo (&info);
            checks.expectEqual (std::string (info.vendor), "Lirmesound", "VST3 factory vendor");

            int instruments = 0;

            for (int32 i = 0; i < factory->countClasses(); ++i)
            {
                PClassInfo classInfo {};

                // A factory may also list other kinds of class, such as edit controllers; these
                // are passed over and not counted.
                if (factory->getClassInfo (i, &classInfo) != kResultOk
                    || std::strcmp (classInfo.category, kVstAudioEffectClass) != 0)
                    continue;

                ++instruments;
                checks.expectEqual (std::string (classInfo.name), "Zantor_Perkal", "VST3 audio module class name");

                void* object = nullptr;
                // On success the caller owns one reference to the object, which the release below
                // gives back.
                const auto created = factory->createInstance (classInfo.cid, Vst::IComponent_iid, &object);

                if (checks.expect (created == kResultOk && object != nullptr, "VST3 component created"))
                {
                    auto* component = static_cast<Vst::IComponent*> (object);
                    checks.expect (component->initialize (nullptr) == kResultOk, "VST3 component initialised");
                    checks.expectEqual (component->getBusCount (Vst::kAudio, Vst::kOutput), 1, "VST3 audio outputs");
                    checks.expectEqual (component->getBusCount (Vst::kAudio, Vst::kInput), 0, "VST3 audio inputs");
                    checks.expectEqual (component->getBusCount (Vst::kEvent, Vst::kInput), 1, "VST3 event inputs");
                    // A component has to be terminated before its last reference is released.
                    component->terminate();
                    component->release();
                }
            }

            // Catches a factory with no audio class, for which the checks inside the loop would
            // never run.
            checks.expectEqual (instruments, 1, "VST3 audio module classes");
            // Released before ExitDll, while the module is still initialised.
            factory->release();
        }

        checks.expect (exitDll(), "VST3 ExitDll");
    }

    // Comes last because the code of the factory and components lives in the module; also reached
    // when an entry point is missing.
    FreeLibrary (module);
}
