#pragma once

// A minimal VST 2.4 host for Windows: loads a module with LoadLibrary and speaks to it through the
// free compatible declarations (fst-dev), never through JUCE's hosting code. Only what the checks
// under Wine need.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class WindowsVst2Host
{
public:
    /** Loads the module (a UTF-8 path) and calls its VSTPluginMain. */
    explicit WindowsVst2Host (const std::string& modulePath);
    ~WindowsVst2Host();

    WindowsVst2Host (const WindowsVst2Host&) = delete;
    WindowsVst2Host& operator= (const WindowsVst2Host&) = delete;

    bool isLoaded() const noexcept { return effect != nullptr; }
    const std::string& getError() const noexcept { return error; }
    AEffect* getEffect() const noexcept { return effect; }

    intptr_t dispatch (int opcode, int index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    std::string getString (int opcode, int index = 0);

    /** effOpen, sample rate, block size, mains on. */
    void start (double sampleRate, int blockSize);

    /** Sends the MIDI events (status, data1, data2, frame offset) for the next block. */
    void sendMidi (const std::vector<std::array<int, 4>>& events);

    /** processReplacing into two channels of numFrames. */
    void process (std::vector<float>& left, std::vector<float>& right, int numFrames);

    std::vector<char> getChunk (bool isPreset = false);
    void setChunk (const std::vector<char>& chunk, bool isPreset = false);

    /** Handles the window messages a host's loop would, for about the given time. */
    static void pumpMessages (int milliseconds);

private:
    void* library = nullptr;
    AEffect* effect = nullptr;
    std::string error;
    bool started = false;
};
