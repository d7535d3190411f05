#pragma once

#include "InstrumentMapper.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zp
{

/** What the stages of mapping one preset to a patch hand each other: the zones placed on the
    keyboard, the sounds made of them, and where each stage says what does not map. */
namespace import::mapping
{
constexpr int maxLayerSlots = 4;    // the patch's four layer gains
constexpr int maxKeyGroups = 12;    // key groups that get parameters
constexpr float maxEnvelopeTime = 20.0f;
constexpr int voicesPerPatch = 128;
constexpr size_t maxSoundsPerPatch = 4096;      // far beyond real instruments; keeps hostile files quick
constexpr size_t maxPlacedZones = 1000000;      // zones after per-key placement

inline juce::String plural (int n, const char* one, const char* many)
{
    return juce::String (n) + " " + (n == 1 ? one : many);
}

/** A region after per-key expansion, with the values the sound is grouped by. */
struct Placed
{
    Region region;
    int soundSet = 0;
    double pan = 0.0;        ///< our balance pan
    double panGainDb = 0.0;  ///< what the constant-power law adds on top of it
};

/** A velocity layer of a sound, with its round-robin steps. */
struct Element
{
    int loVel = 1, hiVel = 127;
    double gainDb = 0.0;
    int seqLength = 1;
    std::vector<std::pair<int, int>> samples;   ///< (sequence position, output sample)
};

/** An envelope some zones of a sound share: how many, and how near the middle of the velocity
    range (64) the nearest of them lies. */
struct ZoneEnvelope
{
    Envelope envelope;
    int zones = 0;
    double distanceFromMiddle = 0.0;

    /** More zones win; among as many, the one nearer the middle velocity (a piano whose layers
        release differently plays mezzo-forte most). */
    static bool fewer (const ZoneEnvelope& a, const ZoneEnvelope& b)
    {
        return a.zones != b.zones ? a.zones < b.zones : a.distanceFromMiddle > b.distanceFromMiddle;
    }
};

struct Sound
{
    std::string name;
    int loKey = 0, hiKey = 127, soundSet = 0, layer = 0;
    int centerNote = 60, tuneSt = 0;
    double tuneCt = 0.0, pan = 0.0, gainDb = 0.0;
    bool oneShot = false;
    std::vector<Element> elements;
    std::vector<ZoneEnvelope> envelopes;   ///< its zones' envelopes, counted
};

/** One patch being mapped: the source, where its notes go, and what the stages found. */
struct PatchMapping
{
    PatchMapping (const Instrument& i, InstrumentMapper::Result& r, std::string patchName)
        : instrument (i), result (r), name (std::move (patchName)) {}

    /** A line of the report: something of the source that does not map exactly. */
    void warn (const std::string& text)
    {
        result.report.add ("patch \"" + patchName() + "\": " + juce::String::fromUTF8 (text.c_str()));
    }

    juce::String patchName() const { return juce::String::fromUTF8 (name.c_str()); }

    /** The value most placed zones share (the first of as common ones); `others` counts the
        zones that differ. */
    template <typename Key, typename Value>
    Value mostCommon (Key&& key, Value fallback, int& others) const
    {
        std::vector<std::pair<Value, int>> counts;

        for (const auto& p : placed)
        {
            const auto v = key (p.region);
            auto it = std::find_if (counts.begin(), counts.end(), [&] (const auto& c) { return c.first == v; });

            if (it == counts.end())
                counts.push_back ({ v, 1 });
            else
                ++it->second;
        }

        if (counts.empty())
        {
            others = 0;
            return fallback;
        }

        const auto best = std::max_element (counts.begin(), counts.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });
        others = (int) placed.size() - best->second;
        return best->first;
    }

    const Instrument& instrument;
    InstrumentMapper::Result& result;
    std::string name;
    std::vector<int> switchKeys;       ///< keys that choose sound sets, ascending
    std::vector<Placed> placed;
    std::vector<Sound> sounds;
};
} // namespace import::mapping

} // namespace zp
