/*
 * Loads a VST2 module, obtains its effect from the entry point and unloads it at destruction.
 * Loading stops at the first failing step and leaves a message in error instead of throwing.
 */
#include "WindowsVst2Host.h"

#include <windows.h>

#include <cstring>

namespace
{
using EntryPoint = AEffect* (*) (AEffectDispatcherProc);

std::wstring toWide (const std::string& utf8)
{
    // The -1 makes the size count the closing null: "abc" gives 4, and the resize below trims it
    // to 3.
    const auto size = MultiByteToWideChar (CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide ((size_t) (size > 0 ? size : 1), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, utf8.c_str(), -1, wide.data(), size);
    wide.resize (wcslen (wide.c_str()));
    return wide;
}
} // namespace

WindowsVst2Host::WindowsVst2Host (const std::string& modulePath)
{
    auto module = LoadLibraryW (toWide (modulePath).c_str());

    if (module == nullptr)
    {
        error = "LoadLibrary failed with error " + std::to_string (GetLastError());
        return;
    }

    // Stored before the entry point is looked up, so the destructor frees the module even when
    // that fails.
    library = module;
    auto entry = reinterpret_cast<EntryPoint> (reinterpret_cast<void*> (GetProcAddress (module, "VSTPluginMain")));

    if (entry == nullptr)
    {
        error = "no VSTPluginMain";
        return;
    }

    take (entry (reinterpret_cast<AEffectDispatcherProc> (&hostCallback)));
}

WindowsVst2Host::~WindowsVst2Host()
{
    // Must precede FreeLibrary, while the module's code is still mapped.
    close();

    if (library != nullptr)
        FreeLibrary (static_cast<HMODULE> (library));
}

void WindowsVst2Host::pumpMessages (int milliseconds)
{
    const auto end = GetTickCount64() + (ULONGLONG) milliseconds;

    do
    {
        MSG msg;

        while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&msg);
            DispatchMessageW (&msg);
        }

        Sleep (5);
    }
    while (GetTickCount64() < end);
}
