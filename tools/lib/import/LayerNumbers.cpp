/*
 * Gives each sound the lowest layer number not used by an earlier sound that shares a key and the
 * sound set.
 */
#include "LayerNumbers.h"

#include <set>

namespace zp
{

namespace import::mapping
{
void LayerNumbers::assign (PatchMapping& patch)
{
    auto& sounds = patch.sounds;
    int crowded = 0;

    // Sounds on keys 36-48, 48-60 and 49-60 get 0, 1 and 0: the third meets only the second.
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        std::set<int> taken;

        for (size_t j = 0; j < i; ++j)
            if (sounds[j].soundSet == sounds[i].soundSet && sounds[j].loKey <= sounds[i].hiKey
                && sounds[i].loKey <= sounds[j].hiKey)
                taken.insert (sounds[j].layer);

        int layer = 0;

        while (taken.count (layer) > 0)
            ++layer;

        // A fifth overlapping sound shares the last slot, 3, so the number stays valid.
        if (layer >= maxLayerSlots)
        {
            ++crowded;
            layer = maxLayerSlots - 1;
        }

        sounds[i].layer = layer;
    }

    if (crowded > 0)
        patch.warn ("more than " + std::to_string (maxLayerSlots) + " sounds overlap on some keys: "
                    + plural (crowded, "sound shares", "sounds share").toStdString()
                    + " a layer number, and a note there stops the other's note of the same key");
}
} // namespace import::mapping

} // namespace zp
