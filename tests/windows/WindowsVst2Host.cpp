#include "WindowsVst2Host.h"

#include <windows.h>

#include <cstring>

namespace
{
intptr_t hostCallback (AEffect*, int opcode, int, intptr_t, void* ptr, float)
{
    switch (opcode)
    {
        case audioMasterVersion:        return 2400;
        case audioMasterGetSampleRate:  return 44100;
        case audioMasterGetBlockSize:   return 512;
        case audioMasterGetProductString:
            std::strcpy (static_cast<char*> (ptr), "zp wine host");
            return 1;
        case audioMasterGetVendorString:
            std::strcpy (static_cast<char*> (ptr), "Lirmesound tests");
            return 1;
        default:                        return 0;
    }
}

using EntryPoint = AEffect* (*) (AEffectDispatcherProc);

// Room for the events of one block: the declared struct ends in a flexible array.
struct EventBlock
{
    int numEvents = 0;
    intptr_t reserved = 0;
    VstEvent* events[256] {};
};

std::wstring toWide (const std::string& utf8)
{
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

    library = module;
    auto entry = reinterpret_cast<EntryPoint> (reinterpret_cast<void*> (GetProcAddress (module, "VSTPluginMain")));

    if (entry == nullptr)
    {
        error = "no VSTPluginMain";
        return;
    }

    effect = entry (reinterpret_cast<AEffectDispatcherProc> (&hostCallback));

    if (effect == nullptr)
        error = "VSTPluginMain returned null";
    else if (effect->magic != kEffectMagic)
    {
        error = "bad magic";
        effect = nullptr;
    }
}

WindowsVst2Host::~WindowsVst2Host()
{
    if (effect != nullptr)
    {
        if (started)
            dispatch (effMainsChanged, 0, 0);

        dispatch (effClose);
    }

    if (library != nullptr)
        FreeLibrary (static_cast<HMODULE> (library));
}

intptr_t WindowsVst2Host::dispatch (int opcode, int index, intptr_t value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

std::string WindowsVst2Host::getString (int opcode, int index)
{
    char text[256] {};
    dispatch (opcode, index, 0, text);
    return text;
}

void WindowsVst2Host::start (double sampleRate, int blockSize)
{
    dispatch (effOpen);
    dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (effSetBlockSize, 0, blockSize);
    dispatch (effMainsChanged, 0, 1);
    started = true;
}

void WindowsVst2Host::sendMidi (const std::vector<std::array<int, 4>>& events)
{
    std::vector<VstMidiEvent> midi (events.size());
    EventBlock block;

    for (size_t i = 0; i < events.size() && i < 256; ++i)
    {
        auto& e = midi[i];
        std::memset (&e, 0, sizeof (e));
        e.type = kVstMidiType;
        e.byteSize = sizeof (VstMidiEvent);
        e.deltaFrames = events[i][3];
        e.midiData[0] = (unsigned char) events[i][0];
        e.midiData[1] = (unsigned char) events[i][1];
        e.midiData[2] = (unsigned char) events[i][2];
        block.events[i] = reinterpret_cast<VstEvent*> (&e);
        block.numEvents = (int) i + 1;
    }

    dispatch (effProcessEvents, 0, 0, &block);
}

void WindowsVst2Host::process (std::vector<float>& left, std::vector<float>& right, int numFrames)
{
    left.assign ((size_t) numFrames, 0.0f);
    right.assign ((size_t) numFrames, 0.0f);
    float* outputs[] = { left.data(), right.data() };
    effect->processReplacing (effect, nullptr, outputs, numFrames);
}

std::vector<char> WindowsVst2Host::getChunk (bool isPreset)
{
    void* data = nullptr;
    const auto size = dispatch (effGetChunk, isPreset ? 1 : 0, 0, &data);

    if (data == nullptr || size <= 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    return { bytes, bytes + size };
}

void WindowsVst2Host::setChunk (const std::vector<char>& chunk, bool isPreset)
{
    auto copy = chunk;
    dispatch (effSetChunk, isPreset ? 1 : 0, (intptr_t) copy.size(), copy.data());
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
