// Any bytes as the configuration text, read by the user-interface parser into a fresh model.
// Pictures named "knob" and "toggle" exist (a small strip each); every other name is missing.

#include "editor/UiConfigParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const juce::Image knob (juce::Image::ARGB, 4, 16, true);
    static const juce::Image toggle (juce::Image::ARGB, 2, 4, true);

    const std::string text (reinterpret_cast<const char*> (data), size);
    UiConfig config;

    parseUiConfig (text, [] (const std::string& name) -> const juce::Image*
    {
        if (name == "knob")
            return &knob;

        return name == "toggle" ? &toggle : nullptr;
    }, config);

    return 0;
}
