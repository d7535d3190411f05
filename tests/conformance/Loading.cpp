/*
 * Sends each load to the host for its format, VST2 to the project's own and the others to JUCE's,
 * and gives formats their printable names.
 */
#include "HostedPlugin.h"

std::unique_ptr<HostedPlugin> loadVst2HostedPlugin (std::string& error);
std::unique_ptr<HostedPlugin> loadJuceHostedPlugin (Format format, std::string& error);

const char* nameOf (Format format)
{
    switch (format)
    {
        case Format::vst2: return "VST2";
        case Format::vst3: return "VST3";
        case Format::lv2:  return "LV2";
    }

    // Reached only by a value outside the enumeration.
    return "?";
}

std::unique_ptr<HostedPlugin> loadPlugin (Format format, std::string& error)
{
    return format == Format::vst2 ? loadVst2HostedPlugin (error) : loadJuceHostedPlugin (format, error);
}
