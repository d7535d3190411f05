/*
 * Runs one preset through the mapping stages in a fixed order, then writes the result to the
 * document. The stages work on a shared PatchMapping, while SampleCopies comes from the caller, so
 * presets mapped with the same one can share samples. The sections are gathered in a local patch
 * that is appended last.
 */
#include "PresetMapper.h"

#include "EnvelopeMapping.h"
#include "KeysAndVelocity.h"
#include "LayerNumbers.h"
#include "LoopMapping.h"
#include "PatchDocument.h"
#include "SoundBuilder.h"
#include "ZonePlacement.h"

namespace zp
{

namespace import::mapping
{
using Doc = zp::ConfigDocument;

void PresetMapper::map (const Preset& preset, PatchMapping& patch, SampleCopies& copies, Doc& document)
{
    for (const auto& [what, count] : preset.unsupported)
        patch.warn (what + " not kept (" + plural (count, "zone", "zones").toStdString() + ")");

    ZonePlacement::place (preset, patch);
    LoopMapping::check (patch);

    SoundBuilder builder (patch, copies);
    builder.build();
    LayerNumbers::assign (patch);
    builder.reportRoundRobinGains();
    const auto groups = KeysAndVelocity::keyGroups (patch);

    Doc::Patch out;
    out.name = patch.name;
    // Gives setup a value first, because the arrow accesses below need one to write to.
    out.setup = Doc::Setup {};
    out.setup->numVoices = voicesPerPatch;
    out.setup->gainDb = 0;
    out.setup->veloSens = KeysAndVelocity::velocitySensitivity (patch);

    EnvelopeMapping envelopes (patch);
    out.envelope = envelopes.patchEnvelope();
    out.keyswitches = KeysAndVelocity::keyswitchSection (patch);
    out.keyGroups = KeysAndVelocity::keyGroupSection (groups);

    for (const auto& s : patch.sounds)
    {
        // Definitions go to the document's common list, placements to this patch; the envelope is
        // set through back(), so its placement must be pushed first.
        document.sounds.push_back (PatchDocument::definitionOf (s, copies));
        out.sounds.push_back (PatchDocument::placementOf (s));
        out.sounds.back().envelope = envelopes.ownEnvelope (s);
    }

    envelopes.report();
    // Leaves out moved-from; the summary below reads only patch, preset, groups and envelopes.
    document.patches.push_back (std::move (out));

    const auto& sounds = patch.sounds;
    const auto ownEnvelopes = envelopes.soundsWithOwnEnvelope();
    // 12 regions gathered into 3 sounds read as 12 -> 3; later counts appear only when not zero.
    patch.result.summary.add ("patch \"" + patch.patchName() + "\": "
                              + plural ((int) preset.regions.size(), "zone", "zones") + " -> "
                              + plural ((int) sounds.size(), "sound", "sounds")
                              + (groups.empty() ? juce::String() : ", " + plural ((int) groups.size(), "key group", "key groups"))
                              + (patch.switchKeys.empty() ? juce::String() : ", " + plural ((int) patch.switchKeys.size(), "key switch", "key switches"))
                              + (ownEnvelopes == 0 ? juce::String()
                                                   : ", " + plural (ownEnvelopes, "sound", "sounds") + " with envelope stages of their own"));
}
} // namespace import::mapping

} // namespace zp
