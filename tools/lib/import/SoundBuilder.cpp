/*
 * Sorts placed zones into sounds, where a zone adds either a velocity layer or one more
 * round-robin sample. build() offers each zone through addToSound() to the sounds already at its
 * place, and a zone that none takes starts a sound of its own. The shared SampleCopies supplies
 * the sample for the pitch a zone needs. Dropped step volumes are only counted on the way, so
 * reportRoundRobinGains() belongs after build().
 */
#include "SoundBuilder.h"

#include <cmath>
#include <map>
#include <tuple>

namespace zp
{

namespace import::mapping
{
void SoundBuilder::build()
{
    auto& sounds = patch.sounds;

    // Sounds by what they are grouped by, so each zone finds its candidates at once.
    std::map<std::tuple<int, int, int, bool, double, double>, std::vector<size_t>> byPlace;
    int untunable = 0, beyondLimit = 0;

    for (const auto& p : patch.placed)
    {
        const auto& r = p.region;
        const auto oneShot = r.oneShot;
        // Holds indices, not pointers, because sounds may reallocate as it grows. Pans must match
        // exactly to share an entry.
        auto& candidates = byPlace[std::make_tuple (r.loKey, r.hiKey, p.soundSet, oneShot, p.pan, p.panGainDb)];
        bool added = false;

        for (auto index : candidates)
        {
            if (addToSound (sounds[index], r))
            {
                added = true;
                break;
            }
        }

        if (added)
            continue;

        // Checked only after the candidates, so zones can still join existing sounds once the
        // limit is reached.
        if (sounds.size() >= maxSoundsPerPatch)
        {
            ++beyondLimit;
            continue;
        }

        Sound s;
        s.loKey = r.loKey;
        s.hiKey = r.hiKey;
        s.soundSet = p.soundSet;
        s.oneShot = oneShot;
        s.pan = p.pan;
        // Only the gain from the pan goes here; the region's own gain goes to its element.
        s.gainDb = p.panGainDb;
        s.centerNote = r.rootKey;
        s.tuneSt = r.transpose;
        s.tuneCt = r.tuneCents;

        if (addToSound (s, r))
        {
            candidates.push_back (sounds.size());
            sounds.push_back (std::move (s));
        }
        else
        {
            ++untunable;
        }
    }

    if (untunable > 0)
        patch.warn (plural (untunable, "zone is", "zones are").toStdString() + " tuned beyond what a sample rate can carry; left out");

    if (beyondLimit > 0)
        patch.warn ("more than " + std::to_string (maxSoundsPerPatch) + " sounds; " + plural (beyondLimit, "zone", "zones").toStdString()
                    + " left out");

    for (size_t i = 0; i < sounds.size(); ++i)
        sounds[i].name = patch.name + " #" + std::to_string (i + 1);
}

/** Adds a region to a sound as a velocity layer (or a round-robin step of one); false when its
    pitch cannot be carried by its sample's rate. */
bool SoundBuilder::addToSound (Sound& s, const Region& r)
{
    // What the sound's own tuning lacks for this region, in cents.
    const auto cents = (s.centerNote - r.rootKey) * 100.0 + (r.transpose - s.tuneSt) * 100.0 + (r.tuneCents - s.tuneCt);
    // With centerNote 60, a region of root 62 and equal tuning gives (60 - 62) * 100 = -200 cents.
    // This runs before the sound is touched, so a failure leaves it unchanged for the next
    // candidate.
    const auto sample = copies.copyFor (r, cents);

    if (sample < 0)
        return false;

    if (r.seqLength > 1)
    {
        for (auto& e : s.elements)
        {
            if (e.seqLength == r.seqLength && e.loVel == r.loVel && e.hiVel == r.hiVel)
            {
                // The step still joins the layer, which keeps the gain of the step that created
                // it.
                if (std::abs (e.gainDb - r.gainDb) > 0.01)
                    ++roundRobinGainDiffers;

                e.samples.push_back ({ r.seqPosition, sample });
                countEnvelope (s, r);
                return true;
            }
        }
    }

    countEnvelope (s, r);
    Element e;
    e.loVel = r.loVel;
    e.hiVel = r.hiVel;
    e.gainDb = r.gainDb;
    e.seqLength = r.seqLength;
    e.samples.push_back ({ r.seqPosition, sample });
    s.elements.push_back (e);
    return true;
}

void SoundBuilder::countEnvelope (Sound& s, const Region& r)
{
    // Velocities 1 to 127 give a distance of 0, and 0 to 63 give 32.5. Each envelope keeps the
    // smallest distance among its zones.
    const auto distance = std::abs ((r.loVel + r.hiVel) / 2.0 - 64.0);
    auto it = std::find_if (s.envelopes.begin(), s.envelopes.end(), [&] (const auto& c) { return c.envelope == r.envelope; });

    if (it == s.envelopes.end())
    {
        s.envelopes.push_back ({ r.envelope, 1, distance });
    }
    else
    {
        ++it->zones;
        it->distanceFromMiddle = std::min (it->distanceFromMiddle, distance);
    }
}

void SoundBuilder::reportRoundRobinGains()
{
    if (roundRobinGainDiffers > 0)
        patch.warn ("round-robin steps with their own volume: the first step's volume is kept ("
                    + plural (roundRobinGainDiffers, "step", "steps").toStdString() + ")");
}
} // namespace import::mapping

} // namespace zp
