#pragma once

#include "SampleCopies.h"

namespace zp
{

namespace import::mapping
{
/** Zones to sounds: placed zones with the same key range, sound set, pan and one-shot setting
    become one sound, their velocity ranges its velocity layers and round-robin sequences one
    layer with the samples in sequence order. The sound plays at its first zone's root key and
    tuning; a zone tuned otherwise keeps its exact pitch through the rate of its sample copy. */
class SoundBuilder
{
public:
    SoundBuilder (PatchMapping& patch, SampleCopies& copies) : patch (patch), copies (copies) {}

    /** Fills the patch's sounds, named "<patch> #n". */
    void build();

    /** Reports round-robin steps whose own volume was dropped (said after the layer numbers). */
    void reportRoundRobinGains();

private:
    bool addToSound (Sound& s, const Region& r);
    static void countEnvelope (Sound& s, const Region& r);

    PatchMapping& patch;
    SampleCopies& copies;
    int roundRobinGainDiffers = 0;
};
} // namespace import::mapping

} // namespace zp
