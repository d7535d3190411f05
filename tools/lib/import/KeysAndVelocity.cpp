/*
 * Derives a patch's key groups, velocity sensitivity and key switches from its placed zones, and
 * reports through patch.warn what cannot be kept. The zones must therefore be placed, and the
 * switch keys collected, before these methods run. The ranges from keyGroups are the input of
 * keyGroupSection.
 */
#include "KeysAndVelocity.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zp
{

namespace import::mapping
{
using Doc = zp::ConfigDocument;

std::vector<ChokeGroups::Range> KeysAndVelocity::keyGroups (PatchMapping& patch)
{
    std::vector<ChokeGroups::Zone> zones;

    for (const auto& p : patch.placed)
        zones.push_back ({ p.region.loKey, p.region.hiKey, p.region.exclusiveClass, p.region.offBy });

    const auto found = ChokeGroups::find (zones, maxKeyGroups);

    if (found.oneWay > 0)
        patch.warn ("off_by between different groups cuts both ways here (" + plural (found.oneWay, "region", "regions").toStdString() + ")");

    if (found.interleaved > 0)
        patch.warn ("exclusive classes (choke groups) not kept: " + plural (found.interleaved, "class has", "classes have").toStdString()
                    + " other zones between its keys, and key groups are key ranges");

    if (found.beyond > 0)
        patch.warn ("exclusive classes beyond the twelfth not kept (" + std::to_string (found.beyond) + ")");

    return found.ranges;
}

std::optional<std::vector<Doc::KeyGroup>> KeysAndVelocity::keyGroupSection (const std::vector<ChokeGroups::Range>& ranges)
{
    if (ranges.empty())
        return std::nullopt;

    std::vector<Doc::KeyGroup> groups;

    for (size_t g = 0; g < ranges.size(); ++g)
    {
        Doc::KeyGroup kg;
        kg.name = "Choke " + std::to_string ((int) g + 1);
        kg.rangeFromKey = ranges[g].from;
        kg.rangeToKey = ranges[g].to;
        kg.mono = 1;
        groups.push_back (std::move (kg));
    }

    return groups;
}

double KeysAndVelocity::velocitySensitivity (PatchMapping& patch)
{
    int others = 0;
    // Exponents 2, 2 and 1 give 2 with one zone differing. A patch without zones falls back to 2.
    const auto exponent = patch.mostCommon ([] (const Region& r) { return r.velocityExponent; }, 2.0, others);

    if (others > 0)
        patch.warn ("velocity tracking differs between zones; the most common is kept (" + plural (others, "zone differs", "zones differ").toStdString() + ")");

    if (exponent < 0.0)
        patch.warn ("inverted velocity tracking not kept");

    // A negative exponent ends at 0 after its warning, and 3 would become 2.
    return juce::jlimit (0.0, 2.0, exponent);
}

std::optional<Doc::Keyswitches> KeysAndVelocity::keyswitchSection (PatchMapping& patch)
{
    const auto& switchKeys = patch.switchKeys;

    if (switchKeys.empty())
        return std::nullopt;

    // InstrumentImporter::run passes this flag on when it asks for the pictures. It is only ever
    // set, so one patch with switches is enough.
    patch.result.hasKeyswitches = true;
    // Relies on switchKeys being in ascending order.
    int lo = switchKeys.front(), hi = switchKeys.back();

    // Zones may declare a wider switch range than the keys in use; a negative bound means none was
    // given.
    for (const auto& p : patch.placed)
    {
        if (p.region.switchLo >= 0)
            lo = std::min (lo, p.region.switchLo);

        if (p.region.switchHi >= 0)
            hi = std::max (hi, p.region.switchHi);
    }

    Doc::Keyswitches ks;
    ks.rangeFromKey = lo;
    ks.rangeToKey = hi;

    for (size_t i = 0; i < switchKeys.size(); ++i)
    {
        Doc::Keyswitch k;
        k.type = "SOUNDSET";
        k.name = juce::MidiMessage::getMidiNoteName (switchKeys[i], true, true, 4).toStdString();
        // Keys are stored relative to the range's start, and the parameter is the position in
        // switchKeys. With switch keys 24 and 26 and a zone range of 21 to 28, they become keys 3
        // and 5 with parameters 0 and 1, named C1 and D1.
        k.key = switchKeys[i] - lo;
        k.parameter = (int) i;
        k.permanent = 1;
        ks.keys.push_back (std::move (k));
    }

    return ks;
}
} // namespace import::mapping

} // namespace zp
