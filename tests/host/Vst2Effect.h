#pragma once

// Talking to a loaded VST 2.4 effect through the free compatible declarations installed by the
// system, never through JUCE's hosting code. Shared by the Linux and the Windows test hosts, which
// differ only in how they load the module.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class Vst2Effect
{
public:
    bool isLoaded() const noexcept { return effect != nullptr; }
    const std::string& getError() const noexcept { return error; }
    AEffect* getEffect() const noexcept { return effect; }

    intptr_t dispatch (int opcode, int index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    std::string getString (int opcode, int index = 0)
    {
        char text[256] {};
        dispatch (opcode, index, 0, text);
        return text;
    }

    /** effOpen, sample rate, block size, mains on. */
    void start (double sampleRate, int blockSize)
    {
        dispatch (effOpen);
        dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
        dispatch (effSetBlockSize, 0, blockSize);
        dispatch (effMainsChanged, 0, 1);
        started = true;
    }

    /** Sends the MIDI events (status, data1, data2, frame offset) for the next block. */
    void sendMidi (const std::vector<std::array<int, 4>>& events)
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

    /** processReplacing into two channels of numFrames. */
    void process (std::vector<float>& left, std::vector<float>& right, int numFrames)
    {
        left.assign ((size_t) numFrames, 0.0f);
        right.assign ((size_t) numFrames, 0.0f);
        float* outputs[] = { left.data(), right.data() };
        effect->processReplacing (effect, nullptr, outputs, numFrames);
    }

    std::vector<char> getChunk (bool isPreset = false)
    {
        void* data = nullptr;
        const auto size = dispatch (effGetChunk, isPreset ? 1 : 0, 0, &data);

        if (data == nullptr || size <= 0)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        return { bytes, bytes + size };
    }

    void setChunk (const std::vector<char>& chunk, bool isPreset = false)
    {
        auto copy = chunk;
        dispatch (effSetChunk, isPreset ? 1 : 0, (intptr_t) copy.size(), copy.data());
    }

protected:
    /** Mains off when started, then effClose. */
    void close()
    {
        if (effect == nullptr)
            return;

        if (started)
            dispatch (effMainsChanged, 0, 0);

        dispatch (effClose);
        effect = nullptr;
    }

    /** Checks what VSTPluginMain returned and keeps it. */
    void take (AEffect* created)
    {
        effect = created;

        if (effect == nullptr)
            error = "VSTPluginMain returned null";
        else if (effect->magic != kEffectMagic)
        {
            error = "bad magic";
            effect = nullptr;
        }
    }

    /** The host callback both hosts give the module. */
    static intptr_t hostCallback (AEffect*, int opcode, int, intptr_t, void* ptr, float)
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

    AEffect* effect = nullptr;
    std::string error;

private:
    // Room for the events of one block: the declared struct ends in a flexible array.
    struct EventBlock
    {
        int numEvents = 0;
        intptr_t reserved = 0;
        VstEvent* events[256] {};
    };

    bool started = false;
};
