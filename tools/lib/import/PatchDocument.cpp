/*
 * Converts a finished Sound into its two configuration records, a definition and a placement,
 * which both carry the sound's name.
 */
#include "PatchDocument.h"

namespace zp
{

namespace import::mapping
{
using Doc = zp::ConfigDocument;

Doc::SoundDefinition PatchDocument::definitionOf (const Sound& s, const SampleCopies& copies)
{
    Doc::SoundDefinition def;
    def.name = s.name;
    def.xFade = 0;

    for (const auto& e : s.elements)
    {
        Doc::SoundElement el;
        // Lower bounds are exclusive and upper ones inclusive on velocity / 127.
        const auto from = juce::jmax (0.0, (e.loVel - 0.5) / 127.0), to = juce::jmin (1.0, (e.hiVel + 0.5) / 127.0);
        // The half steps make neighbouring layers meet: 1-64 ends at 64.5/127, exactly where
        // 65-127 begins, so no velocity is lost or doubled.
        el.velocityRangeFrom = from;
        el.velocityRangeTo = to;
        el.xFadeVelocityTo = to;
        el.gainDb = e.gainDb;

        auto ordered = e.samples;
        // Steps follow their sequence position, which need not be the order in which the zones
        // were added.
        std::stable_sort (ordered.begin(), ordered.end());
        el.roundRobinType = ordered.size() > 1 ? "CYCLE" : "OFF";

        for (const auto& [position, sample] : ordered)
            el.samples.push_back (copies.nameOf (sample));

        def.elements.push_back (std::move (el));
    }

    return def;
}

Doc::SoundPlacement PatchDocument::placementOf (const Sound& s)
{
    Doc::SoundPlacement ref;
    ref.name = s.name;
    ref.noteRangeFrom = s.loKey;
    ref.noteRangeTo = s.hiKey;
    ref.centerNote = s.centerNote;
    ref.tuneSt = s.tuneSt;
    ref.tuneCt = s.tuneCt;
    ref.pan = s.pan;
    ref.gainDb = s.gainDb;
    ref.soundSet = s.soundSet;
    ref.layer = s.layer;

    // Left unset otherwise, so the placement keeps its default.
    if (s.oneShot)
        ref.oneShot = 1;

    return ref;
}
} // namespace import::mapping

} // namespace zp
