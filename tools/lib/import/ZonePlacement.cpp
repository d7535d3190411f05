#include "ZonePlacement.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <tuple>

namespace zp
{

namespace import::mapping
{
// left = sqrt2 cos t, right = sqrt2 sin t, t = (q + 1) pi / 4.
std::pair<double, double> ZonePlacement::balanceFor (double q)
{
    const auto t = (juce::jlimit (-1.0, 1.0, q) + 1.0) * juce::MathConstants<double>::pi / 4.0;
    const auto left = std::sqrt (2.0) * std::cos (t), right = std::sqrt (2.0) * std::sin (t);

    if (left >= right)
        return { right / left - 1.0, juce::Decibels::gainToDecibels (left, -200.0) };

    return { 1.0 - left / right, juce::Decibels::gainToDecibels (right, -200.0) };
}

void ZonePlacement::place (const Preset& preset, PatchMapping& patch)
{
    auto& switchKeys = patch.switchKeys;
    auto& placed = patch.placed;

    for (const auto& r : preset.regions)
        if (r.switchKey >= 0 && std::find (switchKeys.begin(), switchKeys.end(), r.switchKey) == switchKeys.end())
            switchKeys.push_back (r.switchKey);

    std::sort (switchKeys.begin(), switchKeys.end());
    int perKey = 0, stereoPans = 0, overLimit = 0;

    for (const auto& source : preset.regions)
    {
        std::vector<Region> expanded;

        // A pitch that does not follow the keys in semitones: one region per key, each at
        // its own root with the exact tuning of that key.
        if (std::abs (source.keyTrackCents - 100.0) > 1.0e-9)
        {
            ++perKey;

            for (int k = source.loKey; k <= source.hiKey; ++k)
            {
                auto r = source;
                r.loKey = r.hiKey = r.rootKey = k;
                r.tuneCents = source.tuneCents + source.keyTrackCents * (k - source.rootKey);
                expanded.push_back (r);
            }
        }
        else
        {
            expanded.push_back (source);
        }

        for (const auto& r : expanded)
        {
            if (placed.size() >= maxPlacedZones)
            {
                ++overLimit;
                continue;
            }

            Placed p;
            p.region = r;

            if (r.stereoLeft || r.stereoRight)
            {
                // One channel of a stereo file: straight to its side at full level.
                p.pan = r.stereoLeft ? -1.0 : 1.0;
                stereoPans += r.pan != 0.0 ? 1 : 0;
            }
            else
            {
                std::tie (p.pan, p.panGainDb) = balanceFor (r.pan);
            }

            // Regions outside every key switch play in every sound set.
            if (switchKeys.empty() || r.switchKey < 0)
            {
                for (size_t s = 0; s < std::max<size_t> (1, switchKeys.size()); ++s)
                {
                    p.soundSet = (int) s;
                    placed.push_back (p);
                }
            }
            else
            {
                p.soundSet = (int) (std::find (switchKeys.begin(), switchKeys.end(), r.switchKey) - switchKeys.begin());
                placed.push_back (p);
            }
        }
    }

    // Exact, so not a fault: said with the patch's summary.
    if (perKey > 0)
        patch.result.summary.add ("patch \"" + patch.patchName() + "\": "
                                  + plural (perKey, "zone whose pitch does not follow the keys in semitones is",
                                            "zones whose pitch does not follow the keys in semitones are")
                                  + " placed as one sound per key (exact)");

    if (overLimit > 0)
        patch.warn ("more than " + std::to_string (maxPlacedZones) + " zones after placing them per key and sound set; "
                    + std::to_string (overLimit) + " left out");

    if (stereoPans > 0)
        patch.warn ("pan of stereo regions not kept (" + plural (stereoPans, "region", "regions").toStdString()
                    + "); each channel goes to its own side");
}
} // namespace import::mapping

} // namespace zp
