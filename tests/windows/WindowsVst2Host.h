#pragma once

// A minimal VST 2.4 host for Windows: loads a module with LoadLibrary and speaks to it through the
// free compatible declarations (fst-dev), never through JUCE's hosting code. Only what the checks
// under Wine need.

#include "../host/Vst2Effect.h"

class WindowsVst2Host : public Vst2Effect
{
public:
    /** Loads the module (a UTF-8 path) and calls its VSTPluginMain. */
    explicit WindowsVst2Host (const std::string& modulePath);
    ~WindowsVst2Host();

    WindowsVst2Host (const WindowsVst2Host&) = delete;
    WindowsVst2Host& operator= (const WindowsVst2Host&) = delete;

    /** Handles the window messages a host's loop would, for about the given time. */
    static void pumpMessages (int milliseconds);

private:
    void* library = nullptr;
};
