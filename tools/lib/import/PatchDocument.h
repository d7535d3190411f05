#pragma once

#include "SampleCopies.h"

#include "config/ConfigDocument.h"

namespace zp
{

namespace import::mapping
{
/** A mapped sound as the configuration holds it: its definition (velocity layers and their
    samples) and its placement in the patch (keys, tuning, pan, sound set, layer). */
struct PatchDocument
{
    static zp::ConfigDocument::SoundDefinition definitionOf (const Sound& s, const SampleCopies& copies);

    /** The placement, without the sound's own envelope (EnvelopeMapping gives that). */
    static zp::ConfigDocument::SoundPlacement placementOf (const Sound& s);
};
} // namespace import::mapping

} // namespace zp
