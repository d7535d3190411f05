#include "InstrumentMapper.h"

#include "ChokeGroups.h"
#include "lib/layout/ImportLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>

using zp::BinLoop;
using zp::LoopMode;

namespace
{
using import::Region;

constexpr int maxLayerSlots = 4;    // the patch's four layer gains
constexpr int maxKeyGroups = 12;    // key groups that get parameters
constexpr float maxEnvelopeTime = 20.0f;
constexpr int voicesPerPatch = 128;
constexpr size_t maxSoundsPerPatch = 4096;      // far beyond real instruments; keeps hostile files quick
constexpr size_t maxPlacedZones = 1000000;      // zones after per-key placement

juce::String plural (int n, const char* one, const char* many)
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

/** Our balance pan and gain for a constant-power pan q (-1..1), normalised so the centre has
    full level on both sides: left = sqrt2 cos t, right = sqrt2 sin t, t = (q + 1) pi / 4. */
std::pair<double, double> balanceFor (double q)
{
    const auto t = (juce::jlimit (-1.0, 1.0, q) + 1.0) * juce::MathConstants<double>::pi / 4.0;
    const auto left = std::sqrt (2.0) * std::cos (t), right = std::sqrt (2.0) * std::sin (t);

    if (left >= right)
        return { right / left - 1.0, juce::Decibels::gainToDecibels (left, -200.0) };

    return { 1.0 - left / right, juce::Decibels::gainToDecibels (right, -200.0) };
}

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
    import::Envelope envelope;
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

/** An envelope as our configuration writes it: times in seconds within the knobs' range, the
    sustain in decibels. */
struct Stages
{
    double attack = 0.0, hold = 0.0, decay = 0.0, sustainDb = 0.0, release = 0.0;
};

/** What makes a container sample: the source, its frames, the stored rate and the loop (mode,
    start, end, cross-fade; -1 for none). */
using SampleKey = std::tuple<int, juce::int64, juce::int64, int, int, std::int32_t, std::int32_t, std::int32_t>;

class PresetMapper
{
public:
    PresetMapper (const import::Instrument& i, InstrumentMapper::Result& r,
                  std::map<SampleKey, int>& s, juce::XmlElement& defs)
        : instrument (i), result (r), sampleIndex (s), definitions (defs) {}

    void map (const import::Preset& preset, const std::string& patchName, juce::XmlElement& patches)
    {
        name = patchName;

        for (const auto& [what, count] : preset.unsupported)
            warn (what + " not kept (" + plural (count, "zone", "zones").toStdString() + ")");

        placeRegions (preset);
        checkLoops();
        buildSounds();
        assignLayers();
        const auto groups = keyGroups();

        auto* patch = patches.createNewChildElement ("Patch");
        patch->setAttribute ("name", juce::String::fromUTF8 (patchName.c_str()));

        auto* setup = patch->createNewChildElement ("Setup");
        setup->setAttribute ("numVoices", voicesPerPatch);
        setup->setAttribute ("gainDb", 0);
        setup->setAttribute ("veloSens", velocitySensitivity());
        writeEnvelope (*patch);
        writeKeyswitches (*patch);

        if (! groups.empty())
        {
            auto* kgs = patch->createNewChildElement ("KeyGroups");

            for (size_t g = 0; g < groups.size(); ++g)
            {
                auto* kg = kgs->createNewChildElement ("KeyGroup");
                kg->setAttribute ("name", "Choke " + juce::String ((int) g + 1));
                kg->setAttribute ("rangeFromKey", groups[g].from);
                kg->setAttribute ("rangeToKey", groups[g].to);
                kg->setAttribute ("mono", 1);
            }
        }

        auto* refs = patch->createNewChildElement ("Sounds");

        for (const auto& s : sounds)
            writeSound (s, *refs);

        reportOwnEnvelopes();

        result.summary.add ("patch \"" + juce::String::fromUTF8 (patchName.c_str()) + "\": "
                            + plural ((int) preset.regions.size(), "zone", "zones") + " -> "
                            + plural ((int) sounds.size(), "sound", "sounds")
                            + (groups.empty() ? juce::String() : ", " + plural ((int) groups.size(), "key group", "key groups"))
                            + (switchKeys.empty() ? juce::String() : ", " + plural ((int) switchKeys.size(), "key switch", "key switches"))
                            + (soundsWithOwnEnvelope == 0 ? juce::String()
                                                          : ", " + plural (soundsWithOwnEnvelope, "sound", "sounds") + " with envelope stages of their own"));
    }

private:
    void warn (const std::string& text)
    {
        result.report.add ("patch \"" + juce::String::fromUTF8 (name.c_str()) + "\": " + juce::String::fromUTF8 (text.c_str()));
    }

    //==========================================================================
    void placeRegions (const import::Preset& preset)
    {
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
            result.summary.add ("patch \"" + juce::String::fromUTF8 (name.c_str()) + "\": "
                                + plural (perKey, "zone whose pitch does not follow the keys in semitones is",
                                         "zones whose pitch does not follow the keys in semitones are")
                               + " placed as one sound per key (exact)");

        if (overLimit > 0)
            warn ("more than " + std::to_string (maxPlacedZones) + " zones after placing them per key and sound set; "
                  + std::to_string (overLimit) + " left out");

        if (stereoPans > 0)
            warn ("pan of stereo regions not kept (" + plural (stereoPans, "region", "regions").toStdString()
                  + "); each channel goes to its own side");
    }

    void checkLoops()
    {
        int outside = 0;

        for (const auto& p : placed)
            if (loopsAtAll (p.region) && ! loopFor (p.region))
                ++outside;

        if (outside > 0)
            warn ("loop points past the sample's end or out of order in " + plural (outside, "zone", "zones").toStdString()
                  + "; those zones play unlooped");
    }

    static bool loopsAtAll (const Region& r)
    {
        return r.loopMode != LoopMode::none;
    }

    /** The frames of the sample a region plays: its copy is trimmed to these. */
    std::pair<juce::int64, juce::int64> copyRange (const Region& r) const
    {
        const auto length = (juce::int64) instrument.samples[(size_t) r.sample].frames.size();
        const auto start = juce::jlimit<juce::int64> (0, std::max<juce::int64> (0, length - 1), r.offset);
        const auto end = r.end < 0 ? length : juce::jlimit<juce::int64> (start + 1, length, r.end);
        return { start, end };
    }

    /** The region's loop on its copy of the sample; nothing when it does not loop or its loop
        does not lie inside the copy. */
    std::optional<BinLoop> loopFor (const Region& r) const
    {
        if (! loopsAtAll (r))
            return std::nullopt;

        const auto [start, end] = copyRange (r);

        if (r.loopStart < start || r.loopEnd <= r.loopStart || r.loopEnd > end
            || r.loopEnd - start > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;

        BinLoop loop;
        loop.start = (std::int32_t) (r.loopStart - start);
        loop.end = (std::int32_t) (r.loopEnd - start);
        loop.mode = r.loopMode;

        // Seconds of the recording; the voice blends no more than the frames before the loop.
        const auto fade = r.loopCrossfade * instrument.samples[(size_t) r.sample].sampleRate;
        loop.crossFadeFrames = fade > 0.0 ? (std::int32_t) std::min<double> (std::round (fade), loop.start) : 0;
        return loop;
    }

    //==========================================================================
    /** The container sample for a region at a rate retuned by `cents`; -1 when that rate is out
        of the container's reach. */
    int outputSample (const Region& r, double cents)
    {
        const auto& s = instrument.samples[(size_t) r.sample];
        const auto length = (juce::int64) s.frames.size();
        const auto [start, end] = copyRange (r);
        const auto rate = (double) s.sampleRate * std::pow (2.0, cents / 1200.0);

        if (! (rate >= 100.0 && rate <= 1.0e6))
            return -1;

        const auto stored = (int) std::lround (rate);
        const auto loop = loopFor (r);
        const auto key = SampleKey (r.sample, start, end, stored, loop ? (int) loop->mode : -1, loop ? loop->start : -1,
                                    loop ? loop->end : -1, loop ? loop->crossFadeFrames : -1);

        if (auto it = sampleIndex.find (key); it != sampleIndex.end())
            return it->second;

        // The lowest key of these frames at this rate: there is a copy already when it matches.
        const auto first = sampleIndex.lower_bound (SampleKey (r.sample, start, end, stored, std::numeric_limits<int>::min(),
                                                               std::numeric_limits<std::int32_t>::min(), 0, 0));
        const auto loopedOtherwise = first != sampleIndex.end() && std::get<0> (first->first) == r.sample
                                     && std::get<1> (first->first) == start && std::get<2> (first->first) == end
                                     && std::get<3> (first->first) == stored;

        InstrumentMapper::OutputSample out;
        out.source = r.sample;
        out.start = start;
        out.end = end;
        out.sampleRate = stored;
        out.bitsPerSample = s.bitsPerSample;
        out.loop = loop;

        // The plain copy keeps the sample's own name; trimmed or retuned copies say so.
        juce::String n (juce::String::fromUTF8 (s.name.c_str()));

        if (start > 0 || end < length)
            n << " [" << start << "-" << end << "]";

        if (stored != s.sampleRate)
            n << " @" << stored;

        // Names must stay unique: a second copy of the same frames is named by its loop.
        if (loopedOtherwise)
        {
            n << " [loop";

            if (loop)
            {
                n << " " << loop->start << "-" << loop->end;

                if (loop->mode == LoopMode::sustain)
                    n << " sustain";

                if (loop->crossFadeFrames > 0)
                    n << " xf" << loop->crossFadeFrames;
            }
            else
            {
                n << " none";
            }

            n << "]";
        }

        out.name = n.toStdString();
        const auto index = (int) result.samples.size();
        result.samples.push_back (out);
        sampleIndex[key] = index;
        return index;
    }

    void buildSounds()
    {
        // Sounds by what they are grouped by, so each zone finds its candidates at once.
        std::map<std::tuple<int, int, int, bool, double, double>, std::vector<size_t>> byPlace;
        int untunable = 0, beyondLimit = 0;

        for (const auto& p : placed)
        {
            const auto& r = p.region;
            const auto oneShot = r.oneShot;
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
            warn (plural (untunable, "zone is", "zones are").toStdString() + " tuned beyond what a sample rate can carry; left out");

        if (beyondLimit > 0)
            warn ("more than " + std::to_string (maxSoundsPerPatch) + " sounds; " + plural (beyondLimit, "zone", "zones").toStdString()
                  + " left out");

        for (size_t i = 0; i < sounds.size(); ++i)
            sounds[i].name = name + " #" + std::to_string (i + 1);
    }

    /** Adds a region to a sound as a velocity layer (or a round-robin step of one); false when
        its pitch cannot be carried by its sample's rate. */
    bool addToSound (Sound& s, const Region& r)
    {
        // What the sound's own tuning lacks for this region, in cents.
        const auto cents = (s.centerNote - r.rootKey) * 100.0 + (r.transpose - s.tuneSt) * 100.0 + (r.tuneCents - s.tuneCt);
        const auto sample = outputSample (r, cents);

        if (sample < 0)
            return false;

        if (r.seqLength > 1)
        {
            for (auto& e : s.elements)
            {
                if (e.seqLength == r.seqLength && e.loVel == r.loVel && e.hiVel == r.hiVel)
                {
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

    static void countEnvelope (Sound& s, const Region& r)
    {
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

    /** A new note stops the notes of its key that play on the same layer number, so sounds that
        share keys must differ in it. */
    void assignLayers()
    {
        int crowded = 0;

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

            if (layer >= maxLayerSlots)
            {
                ++crowded;
                layer = maxLayerSlots - 1;
            }

            sounds[i].layer = layer;
        }

        if (crowded > 0)
            warn ("more than " + std::to_string (maxLayerSlots) + " sounds overlap on some keys: "
                  + plural (crowded, "sound shares", "sounds share").toStdString()
                  + " a layer number, and a note there stops the other's note of the same key");

        if (roundRobinGainDiffers > 0)
            warn ("round-robin steps with their own volume: the first step's volume is kept ("
                  + plural (roundRobinGainDiffers, "step", "steps").toStdString() + ")");
    }

    //==========================================================================
    std::vector<ChokeGroups::Range> keyGroups()
    {
        std::vector<ChokeGroups::Zone> zones;

        for (const auto& p : placed)
            zones.push_back ({ p.region.loKey, p.region.hiKey, p.region.exclusiveClass, p.region.offBy });

        const auto found = ChokeGroups::find (zones, maxKeyGroups);

        if (found.oneWay > 0)
            warn ("off_by between different groups cuts both ways here (" + plural (found.oneWay, "region", "regions").toStdString() + ")");

        if (found.interleaved > 0)
            warn ("exclusive classes (choke groups) not kept: " + plural (found.interleaved, "class has", "classes have").toStdString()
                  + " other zones between its keys, and key groups are key ranges");

        if (found.beyond > 0)
            warn ("exclusive classes beyond the twelfth not kept (" + std::to_string (found.beyond) + ")");

        return found.ranges;
    }

    //==========================================================================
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

    double velocitySensitivity()
    {
        int others = 0;
        const auto exponent = mostCommon ([] (const Region& r) { return r.velocityExponent; }, 2.0, others);

        if (others > 0)
            warn ("velocity tracking differs between zones; the most common is kept (" + plural (others, "zone differs", "zones differ").toStdString() + ")");

        if (exponent < 0.0)
            warn ("inverted velocity tracking not kept");

        return juce::jlimit (0.0, 2.0, exponent);
    }

    /** Our stages for a source envelope; what does not map is reported when asked to. */
    Stages stagesOf (const import::Envelope& e, bool report)
    {
        // Sound fonts start every note after at least a millisecond of delay; longer delays
        // have nowhere to go (the offset is a start position in the sample, not a wait).
        if (e.delay > 0.002)
        {
            if (report)
                warn ("envelope delay of " + juce::String (e.delay, 3).toStdString() + " s not kept");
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
                    warn ("decay falls linearly in level here, in decibels in the source (times kept, curve approximated)");
            }
        }

        auto time = [&] (double t, const char* what)
        {
            if (t > maxEnvelopeTime)
            {
                if (report)
                    warn (std::string ("envelope ") + what + " of " + juce::String (t, 1).toStdString() + " s shortened to 20 s");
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

    void writeEnvelope (juce::XmlElement& patch)
    {
        int others = 0;
        patchEnvelope = mostCommon ([] (const Region& r) { return r.envelope; }, import::Envelope(), others);
        patchStages = stagesOf (patchEnvelope, true);
        decayReported = decayApproximated;

        auto* env = patch.createNewChildElement ("AHDSREnvelope");
        env->setAttribute ("offsetTime", 0);
        env->setAttribute ("attackTime", patchStages.attack);
        env->setAttribute ("holdTime", patchStages.hold);
        env->setAttribute ("decayTime", patchStages.decay);
        env->setAttribute ("sustainDb", patchStages.sustainDb);
        env->setAttribute ("releaseTime", patchStages.release);
    }

    /** The stages of a sound's most common zone envelope that differ from the patch's become the
        sound's own; zones of one sound that differ among themselves keep the most common (of as
        common ones, the nearest the middle velocity). */
    void writeOwnEnvelope (const Sound& s, juce::XmlElement& ref)
    {
        if (s.envelopes.empty())
            return;

        const auto best = std::max_element (s.envelopes.begin(), s.envelopes.end(), ZoneEnvelope::fewer);

        for (const auto& c : s.envelopes)
            if (&c != &*best)
                zonesBesideTheirSound += c.zones;

        if (best->envelope == patchEnvelope)
            return;

        const auto own = stagesOf (best->envelope, false);
        juce::XmlElement env ("AHDSREnvelope");

        auto stage = [&] (const char* attribute, double value, double patchValue)
        {
            if (value != patchValue)
                env.setAttribute (attribute, value);
        };

        stage ("attackTime", own.attack, patchStages.attack);
        stage ("holdTime", own.hold, patchStages.hold);
        stage ("decayTime", own.decay, patchStages.decay);
        stage ("sustainDb", own.sustainDb, patchStages.sustainDb);
        stage ("releaseTime", own.release, patchStages.release);

        if (env.getNumAttributes() > 0)
        {
            ref.addChildElement (new juce::XmlElement (env));
            ++soundsWithOwnEnvelope;
        }
    }

    void reportOwnEnvelopes()
    {
        // Said once per patch, whether the patch's envelope or only sounds' own ones decay so.
        if (decayApproximated && ! decayReported)
            warn ("decay falls linearly in level here, in decibels in the source (times kept, curve approximated)");

        if (ownDelaysDropped > 0)
            warn ("envelope delays of sounds' own envelopes not kept (" + plural (ownDelaysDropped, "sound", "sounds").toStdString() + ")");

        if (zonesBesideTheirSound > 0)
            warn ("zones of one sound with envelopes of their own: each sound keeps its most common ("
                  + plural (zonesBesideTheirSound, "zone differs", "zones differ").toStdString() + ")");

        if (ownTimesShortened > 0)
            warn ("sounds' own envelope times beyond 20 s shortened to 20 s (" + plural (ownTimesShortened, "time", "times").toStdString() + ")");
    }

    void writeKeyswitches (juce::XmlElement& patch)
    {
        if (switchKeys.empty())
            return;

        result.hasKeyswitches = true;
        int lo = switchKeys.front(), hi = switchKeys.back();

        for (const auto& p : placed)
        {
            if (p.region.switchLo >= 0)
                lo = std::min (lo, p.region.switchLo);

            if (p.region.switchHi >= 0)
                hi = std::max (hi, p.region.switchHi);
        }

        auto* ks = patch.createNewChildElement ("Keyswitches");
        ks->setAttribute ("rangeFromKey", lo);
        ks->setAttribute ("rangeToKey", hi);

        for (size_t i = 0; i < switchKeys.size(); ++i)
        {
            auto* k = ks->createNewChildElement ("Keyswitch");
            k->setAttribute ("type", "SOUNDSET");
            k->setAttribute ("name", juce::MidiMessage::getMidiNoteName (switchKeys[i], true, true, 4));
            k->setAttribute ("key", switchKeys[i] - lo);
            k->setAttribute ("parameter", (int) i);
            k->setAttribute ("permanent", 1);
        }
    }

    void writeSound (const Sound& s, juce::XmlElement& refs)
    {
        auto* def = definitions.createNewChildElement ("Sound");
        def->setAttribute ("name", juce::String::fromUTF8 (s.name.c_str()));
        def->setAttribute ("xFade", 0);

        for (const auto& e : s.elements)
        {
            auto* el = def->createNewChildElement ("SoundElement");
            // Lower bounds are exclusive and upper ones inclusive on velocity / 127.
            const auto from = juce::jmax (0.0, (e.loVel - 0.5) / 127.0), to = juce::jmin (1.0, (e.hiVel + 0.5) / 127.0);
            el->setAttribute ("velocityRangeFrom", from);
            el->setAttribute ("velocityRangeTo", to);
            el->setAttribute ("xFadeVelocityTo", to);
            el->setAttribute ("gainDb", e.gainDb);

            auto ordered = e.samples;
            std::stable_sort (ordered.begin(), ordered.end());
            el->setAttribute ("roundRobinType", ordered.size() > 1 ? "CYCLE" : "OFF");

            for (const auto& [position, sample] : ordered)
                el->createNewChildElement ("Sample")->setAttribute ("name", juce::String::fromUTF8 (result.samples[(size_t) sample].name.c_str()));
        }

        auto* ref = refs.createNewChildElement ("Sound");
        ref->setAttribute ("name", juce::String::fromUTF8 (s.name.c_str()));
        ref->setAttribute ("noteRangeFrom", s.loKey);
        ref->setAttribute ("noteRangeTo", s.hiKey);
        ref->setAttribute ("centerNote", s.centerNote);
        ref->setAttribute ("tuneSt", s.tuneSt);
        ref->setAttribute ("tuneCt", s.tuneCt);
        ref->setAttribute ("pan", s.pan);
        ref->setAttribute ("gainDb", s.gainDb);
        ref->setAttribute ("soundSet", s.soundSet);
        ref->setAttribute ("layer", s.layer);

        if (s.oneShot)
            ref->setAttribute ("oneShot", 1);

        writeOwnEnvelope (s, *ref);
    }

    const import::Instrument& instrument;
    InstrumentMapper::Result& result;
    std::map<SampleKey, int>& sampleIndex;
    juce::XmlElement& definitions;
    std::string name;
    std::vector<int> switchKeys;
    std::vector<Placed> placed;
    std::vector<Sound> sounds;
    int roundRobinGainDiffers = 0;
    import::Envelope patchEnvelope;
    Stages patchStages;
    int soundsWithOwnEnvelope = 0, zonesBesideTheirSound = 0, ownTimesShortened = 0, ownDelaysDropped = 0;
    bool decayApproximated = false, decayReported = false;
};
} // namespace

InstrumentMapper::Result InstrumentMapper::map (const import::Instrument& instrument, const std::vector<int>& presets)
{
    Result result;
    juce::XmlElement root ("Instrument");
    auto* definitions = root.createNewChildElement ("Sounds");
    auto* patches = root.createNewChildElement ("Patches");
    std::map<SampleKey, int> sampleIndex;
    std::set<std::string> patchNames;

    for (const auto index : presets)
    {
        const auto& preset = instrument.presets[(size_t) index];

        // Patches are found by name: each needs its own.
        auto name = preset.name.empty() ? std::string ("Preset") : preset.name;

        if (! patchNames.insert (name).second)
        {
            name += " (" + std::to_string (preset.bank) + ":" + std::to_string (preset.program) + ")";

            for (int n = 2; ! patchNames.insert (name).second; ++n)
                name = preset.name + " " + std::to_string (n);
        }

        PresetMapper (instrument, result, sampleIndex, *definitions).map (preset, name, *patches);
        ++result.numPatches;
    }

    ImportLayout::addTo (root, instrument.name, instrument.infoLines);
    result.setupXml = root.toString (juce::XmlElement::TextFormat().withoutHeader()).toStdString();
    return result;
}

std::vector<float> InstrumentMapper::framesOf (const import::Instrument& instrument, const OutputSample& sample)
{
    const auto& frames = instrument.samples[(size_t) sample.source].frames;
    return { frames.begin() + sample.start, frames.begin() + sample.end };
}
