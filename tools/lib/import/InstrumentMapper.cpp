#include "InstrumentMapper.h"

#include "PresetMapper.h"

#include "config/ConfigWriter.h"
#include "lib/layout/ImportLayout.h"

#include <set>

namespace zp
{

// The stages live in files of their own (ZonePlacement, LoopMapping, SampleCopies, SoundBuilder,
// LayerNumbers, KeysAndVelocity, EnvelopeMapping, PatchDocument), run in order by PresetMapper.
InstrumentMapper::Result InstrumentMapper::map (const import::Instrument& instrument, const std::vector<int>& presets)
{
    Result result;
    zp::ConfigDocument document;
    import::mapping::SampleCopies copies (instrument, result.samples);
    std::set<std::string> patchNames;

    for (const auto index : presets)
    {
        const auto& preset = instrument.presets[(size_t) index];

        // Patches are found by name: each needs its own.
        auto name = preset.name.empty() ? std::string ("Preset") : preset.name;

        if (! patchNames.insert (name).second)
        {
            name += " (" + std::to_string (preset.bank) + ":" + std::to_string (preset.program) + ")";

            for (int n = 2; ! patchNames.insert (name).second; ++n)
                name = preset.name + " " + std::to_string (n);
        }

        import::mapping::PatchMapping patch (instrument, result, name);
        import::mapping::PresetMapper::map (preset, patch, copies, document);
        ++result.numPatches;
    }

    ImportLayout::addTo (document, instrument.name, instrument.infoLines);
    result.setupXml = zp::ConfigWriter::toText (document);
    return result;
}

std::vector<float> InstrumentMapper::framesOf (const import::Instrument& instrument, const OutputSample& sample)
{
    const auto& frames = instrument.samples[(size_t) sample.source].frames;
    return { frames.begin() + sample.start, frames.begin() + sample.end };
}

} // namespace zp
