#pragma once

#include "SampleCopies.h"

#include "config/ConfigDocument.h"

namespace zp
{

namespace import::mapping
{
/** Maps one preset to one patch, stage by stage: zones placed on the keys, loops checked,
    zones gathered into sounds with their sample copies, layer numbers, key groups, velocity,
    envelopes and key switches; the patch and its sound definitions go into the document. */
struct PresetMapper
{
    static void map (const Preset& preset, PatchMapping& patch, SampleCopies& copies, zp::ConfigDocument& document);
};
} // namespace import::mapping

} // namespace zp
