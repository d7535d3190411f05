// Any text as an instrument configuration.

#include "config/InstrumentConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Parses the input bytes as a configuration and, if that succeeds, walks patches and sounds and
// looks up the last patch by name; the volatile sink keeps these reads from being optimised away.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    InstrumentConfig config;

    if (config.parse (std::string (reinterpret_cast<const char*> (data), size)))
    {
        volatile std::size_t sink = config.sounds.size();

        for (const auto& patch : config.patches)
            for (const auto& sound : patch.sounds)
                sink = sink + sound.elements.size();

        if (! config.patches.empty())
            sink = sink + (std::size_t) config.findPatchIndex (config.patches.back().name);
    }

    return 0;
}
