#include "Vst2Host.h"

#include <dlfcn.h>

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
            std::strcpy (static_cast<char*> (ptr), "zp test host");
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

    effect = entry (reinterpret_cast<AEffectDispatcherProc> (&hostCallback));

    if (effect == nullptr)
        error = "VSTPluginMain returned null";
    else if (effect->magic != kEffectMagic)
        error = "bad magic";
}

Vst2Host::~Vst2Host()
{
    if (effect != nullptr)
    {
        if (started)
            dispatch (effMainsChanged, 0, 0);

        dispatch (effClose);
    }

    if (library != nullptr)
        dlclose (library);
}

intptr_t Vst2Host::dispatch (int opcode, int index, intptr_t value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

std::string Vst2Host::getString (int opcode, int index)
{
    char text[256] {};
    dispatch (opcode, index, 0, text);
    return text;
}

void Vst2Host::start (double sampleRate, int blockSize)
{
    dispatch (effOpen);
    dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (effSetBlockSize, 0, blockSize);
    dispatch (effMainsChanged, 0, 1);
    started = true;
}

void Vst2Host::sendMidi (const std::vector<std::array<int, 4>>& events)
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

void Vst2Host::process (std::vector<float>& left, std::vector<float>& right, int numFrames)
{
    left.assign ((size_t) numFrames, 0.0f);
    right.assign ((size_t) numFrames, 0.0f);
    float* outputs[] = { left.data(), right.data() };
    effect->processReplacing (effect, nullptr, outputs, numFrames);
}

std::vector<char> Vst2Host::getChunk (bool isPreset)
{
    void* data = nullptr;
    const auto size = dispatch (effGetChunk, isPreset ? 1 : 0, 0, &data);

    if (data == nullptr || size <= 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    return { bytes, bytes + size };
}

void Vst2Host::setChunk (const std::vector<char>& chunk, bool isPreset)
{
    auto copy = chunk;
    dispatch (effSetChunk, isPreset ? 1 : 0, (intptr_t) copy.size(), copy.data());
}
