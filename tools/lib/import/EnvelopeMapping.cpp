#include "EnvelopeMapping.h"

namespace zp
{

namespace import::mapping
{
/** Our stages for a source envelope; what does not map is reported when asked to. */
EnvelopeMapping::Stages EnvelopeMapping::stagesOf (const Envelope& e, bool report)
{
    // Sound fonts start every note after at least a millisecond of delay; longer delays
    // have nowhere to go (the offset is a start position in the sample, not a wait).
    if (e.delay > 0.002)
    {
        if (report)
            patch.warn ("envelope delay of " + juce::String (e.delay, 3).toStdString() + " s not kept");
        else
            ++ownDelaysDropped;
    }

    auto release = e.release;

    if (e.fallsInDecibels)
    {
        // Our release falls linearly in level; the source's in decibels over 96 dB. Keep the
        // moment the note has fallen by 20 dB: linear 0.9 of the way, in decibels 20/96.
        release = e.release * (20.0 / 96.0) / 0.9;

        if (e.decay > 0.01 && e.sustainDb < -1.0 && ! decayApproximated)
        {
            decayApproximated = true;

            if (report)
                patch.warn ("decay falls linearly in level here, in decibels in the source (times kept, curve approximated)");
        }
    }

    auto time = [&] (double t, const char* what)
    {
        if (t > maxEnvelopeTime)
        {
            if (report)
                patch.warn (std::string ("envelope ") + what + " of " + juce::String (t, 1).toStdString() + " s shortened to 20 s");
            else
                ++ownTimesShortened;
        }

        return juce::jlimit (0.0, (double) maxEnvelopeTime, t);
    };

    Stages out;
    out.attack = time (e.attack, "attack");
    out.hold = time (e.hold, "hold");
    out.decay = time (e.decay, "decay");
    out.sustainDb = juce::jmax (-100.0, e.sustainDb);
    out.release = time (release, "release");
    return out;
}

zp::ConfigDocument::Envelope EnvelopeMapping::patchEnvelope()
{
    int others = 0;
    patchSource = patch.mostCommon ([] (const Region& r) { return r.envelope; }, Envelope(), others);
    patchStages = stagesOf (patchSource, true);
    decayReported = decayApproximated;

    zp::ConfigDocument::Envelope env;
    env.offsetTime = 0;
    env.attackTime = patchStages.attack;
    env.holdTime = patchStages.hold;
    env.decayTime = patchStages.decay;
    env.sustainDb = patchStages.sustainDb;
    env.releaseTime = patchStages.release;
    return env;
}

/** Zones of one sound that differ among themselves keep the most common envelope (of as common
    ones, the nearest the middle velocity). */
std::optional<zp::ConfigDocument::Envelope> EnvelopeMapping::ownEnvelope (const Sound& s)
{
    if (s.envelopes.empty())
        return std::nullopt;

    const auto best = std::max_element (s.envelopes.begin(), s.envelopes.end(), ZoneEnvelope::fewer);

    for (const auto& c : s.envelopes)
        if (&c != &*best)
            zonesBesideTheirSound += c.zones;

    if (best->envelope == patchSource)
        return std::nullopt;

    const auto own = stagesOf (best->envelope, false);
    zp::ConfigDocument::Envelope env;
    bool any = false;

    auto stage = [&] (zp::ConfigDocument::Number& field, double value, double patchValue)
    {
        if (value != patchValue)
        {
            field = value;
            any = true;
        }
    };

    stage (env.attackTime, own.attack, patchStages.attack);
    stage (env.holdTime, own.hold, patchStages.hold);
    stage (env.decayTime, own.decay, patchStages.decay);
    stage (env.sustainDb, own.sustainDb, patchStages.sustainDb);
    stage (env.releaseTime, own.release, patchStages.release);

    if (! any)
        return std::nullopt;

    ++withOwnEnvelope;
    return env;
}

void EnvelopeMapping::report()
{
    // Said once per patch, whether the patch's envelope or only sounds' own ones decay so.
    if (decayApproximated && ! decayReported)
        patch.warn ("decay falls linearly in level here, in decibels in the source (times kept, curve approximated)");

    if (ownDelaysDropped > 0)
        patch.warn ("envelope delays of sounds' own envelopes not kept (" + plural (ownDelaysDropped, "sound", "sounds").toStdString() + ")");

    if (zonesBesideTheirSound > 0)
        patch.warn ("zones of one sound with envelopes of their own: each sound keeps its most common ("
                    + plural (zonesBesideTheirSound, "zone differs", "zones differ").toStdString() + ")");

    if (ownTimesShortened > 0)
        patch.warn ("sounds' own envelope times beyond 20 s shortened to 20 s (" + plural (ownTimesShortened, "time", "times").toStdString() + ")");
}
} // namespace import::mapping

} // namespace zp
