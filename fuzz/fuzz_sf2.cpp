// Any bytes as a SoundFont 2 file: read every preset, then map them all into a configuration (the
// mapping meets whatever values the reader lets through: huge ranges, odd tunings, offsets).

#include "lib/ToolError.h"
#include "lib/import/InstrumentMapper.h"
#include "lib/import/Sf2Reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    try
    {
        const auto instrument = zp::Sf2Reader::read (data, size, "fuzz");
        std::vector<int> all;

        for (size_t i = 0; i < instrument.presets.size() && i < 64; ++i)
            all.push_back ((int) i);

        const auto mapped = zp::InstrumentMapper::map (instrument, all);

        for (const auto& s : mapped.samples)
            if (s.start < 0 || s.end > (juce::int64) instrument.samples[(size_t) s.source].frames.size() || s.start >= s.end)
                __builtin_trap();
    }
    catch (const zp::ToolError&)
    {
    }

    return 0;
}
