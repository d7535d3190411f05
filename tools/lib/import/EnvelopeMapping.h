#pragma once

#include "PatchMapping.h"

#include "config/ConfigDocument.h"

#include <optional>

namespace zp
{

namespace import::mapping
{
/** Envelopes: the most common envelope of the patch's zones becomes the patch envelope; the
    stages of a sound's most common zone envelope that differ from it become the sound's own.
    What does not map (delays, times beyond 20 s, decays falling in decibels) is reported once
    per patch. */
class EnvelopeMapping
{
public:
    explicit EnvelopeMapping (PatchMapping& patch) : patch (patch) {}

    /** The patch's AHDSREnvelope; reports what of it does not map. */
    zp::ConfigDocument::Envelope patchEnvelope();

    /** A sound's own stages (those differing from the patch's), or nothing. */
    std::optional<zp::ConfigDocument::Envelope> ownEnvelope (const Sound& s);

    /** Says what the sounds' own envelopes lost; after every sound's ownEnvelope. */
    void report();

    int soundsWithOwnEnvelope() const noexcept { return withOwnEnvelope; }

private:
    /** An envelope as our configuration writes it: times in seconds within the knobs' range, the
        sustain in decibels. */
    struct Stages
    {
        double attack = 0.0, hold = 0.0, decay = 0.0, sustainDb = 0.0, release = 0.0;
    };

    Stages stagesOf (const Envelope& e, bool report);

    PatchMapping& patch;
    Envelope patchSource;
    Stages patchStages;
    int withOwnEnvelope = 0, zonesBesideTheirSound = 0, ownTimesShortened = 0, ownDelaysDropped = 0;
    bool decayApproximated = false, decayReported = false;
};
} // namespace import::mapping

} // namespace zp
