// Any text as an SFZ instrument: parse it (every #include gets the same text again, so cycles,
// depth and size limits are met), read the regions with fake samples (paths with "st" stereo)
// and map the result into a configuration.

#include "lib/import/InstrumentMapper.h"
#include "lib/import/SfzReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);

    const auto parsed = zp::SfzParser::parse (text, "fuzz.sfz", [&] (const std::string& path, std::string& included,
                                                                 std::string& resolved, std::string&)
    {
        included = text;
        resolved = path;
        return true;
    });

    zp::import::Instrument instrument;
    zp::import::Preset preset;

    for (const char* name : { "mono", "left", "right" })
    {
        zp::import::Sample s;
        s.name = name;
        s.frames.assign (100, 0.25f);
        s.loopStart = 10;
        s.loopEnd = 90;
        instrument.samples.push_back (s);
    }

    zp::SfzReader::addRegions (parsed, instrument, preset, [] (const std::string& path, std::string& error) -> std::vector<int>
    {
        if (path.find ("missing") != std::string::npos)
        {
            error = "missing";
            return {};
        }

        return path.find ("st") != std::string::npos ? std::vector<int> { 1, 2 } : std::vector<int> { 0 };
    });

    instrument.presets.push_back (preset);
    zp::InstrumentMapper::map (instrument, { 0 });
    return 0;
}
