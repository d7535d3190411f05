#include "Sf2Reader.h"

#include "ImportNames.h"

#include "lib/ToolError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

namespace zp
{

namespace
{

/** A checked view of bytes: every read stays inside. */
struct Bytes
{
    // Borrowed, not owned: the file's memory must outlive every view cut from it. Null means the
    // chunk was not found, which differs from a chunk of size 0.
    const juce::uint8* data = nullptr;
    size_t size = 0;

    // Cuts instead of failing: 20 bytes asked for at offset 10 of a 16-byte view give 6. An offset
    // equal to the size gives an empty view that still has a pointer; one beyond it gives a null
    // view.
    Bytes sub (size_t offset, size_t length) const noexcept
    {
        if (offset > size)
            return {};

        return { data + offset, std::min (length, size - offset) };
    }

    // Little-endian. A read that does not fit gives 0, so a caller that must tell a missing value
    // from a real 0 has to check the size itself.
    juce::uint16 u16 (size_t at) const noexcept { return at + 2 <= size ? (juce::uint16) (data[at] | (data[at + 1] << 8)) : 0; }
    juce::int16 i16 (size_t at) const noexcept { return (juce::int16) u16 (at); }

    juce::uint32 u32 (size_t at) const noexcept
    {
        // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
        // more would be shifted into the sign bit.
        return at + 4 <= size ? (juce::uint32) data[at] | ((juce::uint32) data[at + 1] << 8)
                                    | ((juce::uint32) data[at + 2] << 16) | ((juce::uint32) data[at + 3] << 24)
                              : 0;
    }

    bool is (size_t at, const char* fourCC) const noexcept { return at + 4 <= size && std::memcmp (data + at, fourCC, 4) == 0; }

    /** A fixed-size text field: up to the first zero byte, control characters dropped. The
        format's texts are ASCII; other bytes are taken as Latin-1, so the result is always
        valid UTF-8. */
    std::string text (size_t at, size_t length) const
    {
        std::string out;

        for (size_t i = at; i < at + length && i < size && data[i] != 0; ++i)
        {
            const auto c = data[i];

            if (c >= 0x80)
            {
                // Two-byte UTF-8 for 0x80 to 0xFF. For example 0xE9 becomes 0xC3 (0xC0 | 3) and
                // 0xA9 (0x80 | 0x29).
                out += (char) (0xc0 | (c >> 6));
                out += (char) (0x80 | (c & 0x3f));
            }
            else if (c >= 32)
            {
                out += (char) c;
            }
        }

        return out;
    }
};

/** Whether four bytes could name a chunk: printable ASCII, as every chunk id of the format is. */
bool looksLikeChunkId (const Bytes& b, size_t at) noexcept
{
    if (at > b.size || b.size - at < 4)
        return false;

    return std::all_of (b.data + at, b.data + at + 4, [] (juce::uint8 c) { return c >= 0x20 && c < 0x7f; });
}

/** Calls `f (fourCC position, payload)` for each chunk of a RIFF list body. A chunk that claims
    more bytes than there are is cut to what is there. */
template <typename F>
void forEachChunk (Bytes body, F&& f)
{
    size_t at = 0;

    while (at + 8 <= body.size)
    {
        const auto length = (size_t) body.u32 (at + 4);
        f (at, body.sub (at + 8, length));

        if (length > body.size - at - 8)
            break;

        // A chunk of odd length is followed by a pad byte, but some writers leave it out (sample
        // data of compressed fonts is often odd): when a chunk id starts right after the payload
        // and none a byte later, there is no pad.
        auto next = at + 8 + length;

        if ((length & 1) != 0 && ! (looksLikeChunkId (body, next) && ! looksLikeChunkId (body, next + 1)))
            ++next;

        at = next;
    }
}

// Generator numbers of the format.
enum Gen
{
    // These values index the arrays of `GenSet`, and `numGenerators` is their size. A number that
    // has no name here is still stored, as long as it lies below that limit.
    startAddrsOffset = 0, endAddrsOffset = 1, startloopAddrsOffset = 2, endloopAddrsOffset = 3,
    startAddrsCoarseOffset = 4, modLfoToPitch = 5, vibLfoToPitch = 6, modEnvToPitch = 7,
    initialFilterFc = 8, initialFilterQ = 9, modLfoToFilterFc = 10, modEnvToFilterFc = 11,
    endAddrsCoarseOffset = 12, modLfoToVolume = 13, chorusEffectsSend = 15, reverbEffectsSend = 16,
    pan = 17, delayVolEnv = 33, attackVolEnv = 34, holdVolEnv = 35, decayVolEnv = 36, sustainVolEnv = 37,
    releaseVolEnv = 38, keynumToVolEnvHold = 39, keynumToVolEnvDecay = 40, instrumentGen = 41,
    keyRange = 43, velRange = 44, startloopAddrsCoarseOffset = 45, keynum = 46, velocity = 47,
    initialAttenuation = 48, endloopAddrsCoarseOffset = 50, coarseTune = 51, fineTune = 52, sampleID = 53,
    sampleModes = 54, scaleTuning = 56, exclusiveClass = 57, overridingRootKey = 58, numGenerators = 61
};

/** The generators of one zone: which are given, and their raw 16-bit values. */
struct GenSet
{
    // Kept apart from `given` because 0 is a valid setting: layering and the test for global zones
    // depend on whether a generator was present, not on its value.
    std::array<juce::int16, numGenerators> value {};
    std::array<bool, numGenerators> given {};

    // The number comes straight from the file, so one out of range is dropped here. When a zone
    // repeats a generator, the last one wins.
    void set (int g, juce::int16 v) noexcept
    {
        if (g >= 0 && g < numGenerators)
        {
            value[(size_t) g] = v;
            given[(size_t) g] = true;
        }
    }

    // Unlike `set`, the getters do not check the number; they are meant for the constants of
    // `Gen`.
    bool has (int g) const noexcept { return given[(size_t) g]; }
    int get (int g) const noexcept { return value[(size_t) g]; }
    // A range packs its low end in the low byte and its high end in the high byte: 0x4830 is 48 to
    // 72.
    int lo (int g) const noexcept { return (int) (juce::uint8) (value[(size_t) g] & 0xff); }
    int hi (int g) const noexcept { return (int) (juce::uint8) ((juce::uint16) value[(size_t) g] >> 8); }

    /** Layers `other` over this set (a zone's own generators over its list's global zone). */
    void overlay (const GenSet& other) noexcept
    {
        for (size_t g = 0; g < value.size(); ++g)
            if (other.given[g])
            {
                value[g] = other.value[g];
                given[g] = true;
            }
    }
};

/** The values an instrument zone starts from before its generators apply. */
GenSet instrumentDefaults()
{
    // Only values are filled in; `given` stays false throughout. That way `has (sampleID)` on a
    // merged zone still tells what the file said, while `get` returns a usable default.
    GenSet d;
    d.value.fill (0);

    // Envelope and LFO times: the modulation ones by number (21 to 30), then the volume envelope.
    for (int g : { 21, 23, 25, 26, 27, 28, 30, (int) delayVolEnv, (int) attackVolEnv, (int) holdVolEnv, (int) decayVolEnv,
                   (int) releaseVolEnv })
        d.value[(size_t) g] = -12000;

    // `noteUnsupported` compares against this same value to decide whether a filter is in use, so
    // the two must change together.
    d.value[initialFilterFc] = 13500;
    d.value[keynum] = -1;
    d.value[velocity] = -1;
    d.value[overridingRootKey] = -1;
    d.value[scaleTuning] = 100;
    // Low byte 0, high byte 127: the full range, for zones that do not narrow it.
    d.value[keyRange] = (juce::int16) (127 << 8);
    d.value[velRange] = (juce::int16) (127 << 8);
    return d;
}

// Generators that are ranges, indexes or sample settings: not summed with the preset level (the
// format says a preset gives them no meaning there).
bool isInstrumentOnly (int g) noexcept
{
    // A generator missing from this list is summed by `value` in `addRegion`. One that holds an
    // index, a packed range or an absolute setting has to be listed, since adding two of those
    // gives nonsense.
    switch (g)
    {
        case startAddrsOffset: case endAddrsOffset: case startloopAddrsOffset: case endloopAddrsOffset:
        case startAddrsCoarseOffset: case endAddrsCoarseOffset: case startloopAddrsCoarseOffset:
        case endloopAddrsCoarseOffset: case keynum: case velocity: case sampleID: case sampleModes:
        case exclusiveClass: case overridingRootKey: case instrumentGen: case keyRange: case velRange:
            return true;
        default:
            return false;
    }
}

// Timecents are a logarithmic scale with 1200 to each doubling: 0 is 1 s, 1200 is 2 s, and -12000
// is about 1 ms. `maximum` caps the result, at about 18 s for 5000 and about 102 s for 8000. The
// argument may be a sum of two 16-bit values and so lie below -32768, hence the test with <=.
double timecentsToSeconds (int tc, int maximum)
{
    // -32768 means "no time at all"; otherwise the playable range.
    if (tc <= -32768)
        return 0.0;

    return std::pow (2.0, juce::jlimit (-12000, maximum, tc) / 1200.0);
}

// Views of the nine tables with their record counts. A count includes the terminal record, so
// loops over presets and samples stop one short of it.
struct Tables
{
    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    size_t numPresets = 0, numPresetBags = 0, numPresetGens = 0, numPresetMods = 0;
    size_t numInstruments = 0, numInstrumentBags = 0, numInstrumentGens = 0, numInstrumentMods = 0, numSamples = 0;
};

// Returns the number of whole records, terminal included. A missing chunk has a null view and is
// refused like a damaged one, so after this call the table can be indexed for any record below the
// count.
size_t countRecords (const Bytes& chunk, size_t recordSize, const char* name)
{
    // Every table ends with a terminal record, so a usable one has at least two... except that
    // files without any modulator hold just the terminal. One record is the least.
    if (chunk.data == nullptr || chunk.size < recordSize || chunk.size % recordSize != 0)
        throw ToolError (juce::String ("the sound font's ") + name + " table is damaged (size "
                         + juce::String ((juce::int64) chunk.size) + ")");

    return chunk.size / recordSize;
}

// Positions are in frames from the start of the whole `smpl` chunk, not of the sample.
// `readSampleHeaders` fills this by position in braces, so the order of the members matters.
struct SampleHeader
{
    std::string name;
    juce::uint32 start, end, loopStart, loopEnd, rate;
    int originalPitch, correction, type;
};

class Reader
{
public:
    Reader (Bytes file, const std::string& fileName) : bytes (file), name (fileName) {}

    import::Instrument run()
    {
        if (! bytes.is (0, "RIFF") || ! bytes.is (8, "sfbk"))
            throw ToolError ("not a SoundFont 2 file (no RIFF sfbk header)");

        const auto riff = bytes.sub (12, (size_t) bytes.u32 (4) >= 4 ? (size_t) bytes.u32 (4) - 4 : 0);

        forEachChunk (riff, [&] (size_t at, Bytes payload)
        {
            if (! riff.is (at, "LIST") || payload.size < 4)
                return;

            const auto body = payload.sub (4, payload.size - 4);

            if (payload.is (0, "INFO"))
                readInfo (body);
            else if (payload.is (0, "sdta"))
                readSampleData (body);
            else if (payload.is (0, "pdta"))
                readTables (body);
        });

        if (! haveTables)
            throw ToolError ("the sound font has no preset data (pdta)");

        if (smpl.data == nullptr)
            throw ToolError ("the sound font has no sample data (smpl)");

        instrument.name = instrument.name.empty() ? name : instrument.name;
        readSampleHeaders();
        readPresets();
        return std::move (instrument);
    }

private:
    void readInfo (Bytes body)
    {
        forEachChunk (body, [&] (size_t at, Bytes payload)
        {
            // Texts are bounded by the format (256 bytes, comments 64 KiB); longer ones are cut.
            const auto text = juce::String::fromUTF8 (payload.text (0, std::min<size_t> (payload.size, 65536)).c_str());

            // Major times 100 plus minor, so version 2.04 becomes 204, the value the 24-bit check
            // compares with.
            if (body.is (at, "ifil"))
                version = payload.u16 (0) * 100 + payload.u16 (2);
            else if (body.is (at, "INAM"))
                instrument.name = text.substring (0, 256).trim().toStdString();

            // The lines kept for the report are bounded: at most 64 of them, with 200 characters
            // each, and no blank ones.
            if (body.is (at, "INAM") || body.is (at, "ICOP") || body.is (at, "ICMT") || body.is (at, "IENG"))
                for (const auto& line : juce::StringArray::fromLines (text))
                    if (line.trim().isNotEmpty() && instrument.infoLines.size() < 64)
                        instrument.infoLines.add (line.trim().substring (0, 200));
        });
    }

    void readSampleData (Bytes body)
    {
        forEachChunk (body, [&] (size_t at, Bytes payload)
        {
            if (body.is (at, "smpl"))
                smpl = payload;
            else if (body.is (at, "sm24"))
                sm24 = payload;
        });
    }

    void readTables (Bytes body)
    {
        forEachChunk (body, [&] (size_t at, Bytes payload)
        {
            const std::pair<const char*, Bytes*> names[] = { { "phdr", &t.phdr }, { "pbag", &t.pbag }, { "pmod", &t.pmod },
                                                               { "pgen", &t.pgen }, { "inst", &t.inst }, { "ibag", &t.ibag },
                                                               { "imod", &t.imod }, { "igen", &t.igen }, { "shdr", &t.shdr } };
            // Chunks with other names are passed over, and a repeated one replaces the earlier
            // view.
            for (auto& [id, target] : names)
                if (body.is (at, id))
                    *target = payload;
        });

        t.numPresets = countRecords (t.phdr, 38, "preset header (phdr)");
        t.numPresetBags = countRecords (t.pbag, 4, "preset zone (pbag)");
        // Modulator tables are optional, unlike the others: they are only counted for the report,
        // so a missing or short one gives 0 instead of an error.
        t.numPresetMods = t.pmod.data != nullptr && t.pmod.size >= 10 ? t.pmod.size / 10 : 0;
        t.numPresetGens = countRecords (t.pgen, 4, "preset generator (pgen)");
        t.numInstruments = countRecords (t.inst, 22, "instrument (inst)");
        t.numInstrumentBags = countRecords (t.ibag, 4, "instrument zone (ibag)");
        t.numInstrumentMods = t.imod.data != nullptr && t.imod.size >= 10 ? t.imod.size / 10 : 0;
        t.numInstrumentGens = countRecords (t.igen, 4, "instrument generator (igen)");
        t.numSamples = countRecords (t.shdr, 46, "sample header (shdr)");
        // Reached only when no table was refused, since `countRecords` throws.
        haveTables = true;
    }

    void readSampleHeaders()
    {
        // Two bytes to a frame. An odd last byte is left out.
        const auto frames = smpl.size / 2;

        // 24-bit samples: the low bytes, one per frame, in their own chunk (from version 2.04).
        if (sm24.data != nullptr && (version < 204 || sm24.size < frames))
        {
            instrument.warnings.add ("the 24-bit sample data (sm24) does not match the 16-bit data; samples are read at 16 bits");
            // A null view is what `useSample` takes as 16-bit. Past this point, any `sm24` still
            // set has a byte for every frame, which lets it be indexed directly.
            sm24 = {};
        }

        // Stops before the terminal record. The direct reads of `data` below need no check,
        // because `countRecords` made sure the records are whole.
        for (size_t i = 0; i + 1 < t.numSamples; ++i)
        {
            const auto at = i * 46;
            headers.push_back ({ t.shdr.text (at, 20), t.shdr.u32 (at + 20), t.shdr.u32 (at + 24), t.shdr.u32 (at + 28),
                                 t.shdr.u32 (at + 32), t.shdr.u32 (at + 36), (int) t.shdr.data[at + 40],
                                 (int) (juce::int8) t.shdr.data[at + 41], (int) t.shdr.u16 (at + 44) });
        }

        sampleIndex.assign (headers.size(), -2);   // -2 not yet decoded, -1 unusable
    }

    /** Whether a sample header's data is compressed (Ogg Vorbis): its start and end are then byte
        offsets of the stream in the sample data, not frames. */
    bool isCompressed (int header) const noexcept
    {
        return header >= 0 && (size_t) header < headers.size() && (headers[(size_t) header].type & 0x8000) == 0
               && (headers[(size_t) header].type & 0x10) != 0;
    }

    /** The model's index of a sample header's audio, decoding it on first use; -1 when unusable. */
    int useSample (int header)
    {
        if (header < 0 || (size_t) header >= headers.size())
        {
            instrument.warnings.add ("a zone names sample " + juce::String (header) + ", which the sound font lacks; skipped");
            return -1;
        }

        auto& index = sampleIndex[(size_t) header];

        if (index != -2)
            return index;

        const auto& h = headers[(size_t) header];
        const auto frames = smpl.size / 2;
        index = -1;

        if ((h.type & 0x8000) != 0)
            instrument.warnings.add ("sample \"" + juce::String (h.name) + "\" lives in a sound card's memory (ROM) and is skipped");
        else if (isCompressed (header))
        {
            // Not decoded: the preset that plays it says so (addRegion), and importing that preset
            // fails rather than reading the compressed bytes as noise.
        }
        else if (h.start >= h.end || h.end > frames)
            instrument.warnings.add ("sample \"" + juce::String (h.name) + "\" points outside the sample data and is skipped");
        else if (h.rate < 400 || h.rate > 384000)
            instrument.warnings.add ("sample \"" + juce::String (h.name) + "\" has an unusable rate of "
                                     + juce::String ((juce::int64) h.rate) + " Hz and is skipped");
        else
        {
            import::Sample s;
            s.name = names.unique (h.name);
            s.sampleRate = (int) h.rate;
            s.bitsPerSample = sm24.data != nullptr ? 24 : 16;
            s.frames.resize (h.end - h.start);

            for (size_t f = 0; f < s.frames.size(); ++f)
            {
                const auto k = h.start + f;
                const auto v16 = (int) smpl.i16 (k * 2);
                s.frames[f] = sm24.data != nullptr ? (float) ((v16 * 256 + (int) sm24.data[k]) / 8388608.0)
                                                   : (float) (v16 / 32768.0);
            }

            if (h.loopStart >= h.start && h.loopEnd > h.loopStart && h.loopEnd <= h.end)
            {
                s.loopStart = h.loopStart - h.start;
                s.loopEnd = h.loopEnd - h.start;
            }

            index = (int) instrument.samples.size();
            instrument.samples.push_back (std::move (s));
        }

        return index;
    }

    /** The zones of a preset or an instrument: a range of bag records, each a range of generator
        records. Returns false (with a warning) when the indexes are out of order or out of range. */
    bool zoneGenerators (const Bytes& bags, size_t numBags, const Bytes& gens, size_t numGens, const Bytes& mods,
                         size_t numMods, size_t firstBag, size_t endBag, std::vector<GenSet>& zones, int& modulators,
                         const juce::String& owner)
    {
        // `endBag` must itself be a record, because a zone's generators end where the next bag's
        // begin. An index equal to the count is therefore refused too.
        if (firstBag > endBag || endBag >= numBags)
        {
            instrument.warnings.add (owner + ": its zone list is damaged; skipped");
            return false;
        }

        modulators = 0;

        for (auto b = firstBag; b < endBag; ++b)
        {
            // A bag holds two start indexes, generators then modulators; the ends come from the
            // bag after it. With starts 10 and 14, the zone has generators 10 to 13. Equal starts
            // make an empty zone, which is kept.
            const auto g0 = (size_t) bags.u16 (b * 4), g1 = (size_t) bags.u16 (b * 4 + 4);
            const auto m0 = (size_t) bags.u16 (b * 4 + 2), m1 = (size_t) bags.u16 (b * 4 + 6);

            if (g0 > g1 || g1 > numGens)
            {
                instrument.warnings.add (owner + ": a zone's generator list is damaged; skipped");
                return false;
            }

            // Modulators are counted but not applied, so a bad index range here only leaves them
            // out of the count and does not reject the zone.
            if (m0 < m1 && m1 <= numMods)
                modulators += (int) (m1 - m0);

            GenSet zone;

            for (auto g = g0; g < g1; ++g)
                zone.set ((int) gens.u16 (g * 4), gens.i16 (g * 4 + 2));

            zones.push_back (zone);
        }

        juce::ignoreUnused (mods);
        return true;
    }

    void readPresets()
    {
        // The zone list of a preset ends where the next header's begins, so the terminal record is
        // read for its index but does not become a preset.
        for (size_t p = 0; p + 1 < t.numPresets; ++p)
        {
            const auto at = p * 38;
            import::Preset preset;
            preset.name = t.phdr.text (at, 20);
            preset.program = (int) t.phdr.u16 (at + 20);
            preset.bank = (int) t.phdr.u16 (at + 22);
            const auto owner = "preset \"" + juce::String (preset.name) + "\"";

            std::vector<GenSet> zones;
            int presetModulators = 0;

            if (! zoneGenerators (t.pbag, t.numPresetBags, t.pgen, t.numPresetGens, t.pmod, t.numPresetMods,
                                  t.phdr.u16 (at + 24), t.phdr.u16 (at + 38 + 24), zones, presetModulators, owner))
                continue;

            if (presetModulators > 0)
                preset.note ("modulators", presetModulators);

            GenSet presetGlobal;
            size_t first = 0;

            // The first zone is global when it names no instrument: its generators then serve as
            // defaults for the zones after it, and it makes no sound itself.
            if (! zones.empty() && ! zones[0].has (instrumentGen))
            {
                presetGlobal = zones[0];
                first = 1;
            }

            for (auto z = first; z < zones.size(); ++z)
            {
                if (! zones[z].has (instrumentGen))
                    continue;   // a zone without an instrument after the first: ignored, as the format says

                // A fresh copy for each zone, so one zone's generators do not leak into the next.
                auto local = presetGlobal;
                local.overlay (zones[z]);
                addInstrument (preset, local, (size_t) (juce::uint16) zones[z].get (instrumentGen));
            }

            instrument.presets.push_back (std::move (preset));
        }
    }

    void addInstrument (import::Preset& preset, const GenSet& presetZone, size_t index)
    {
        // The last record is the terminal, so with 5 records the valid indexes are 0 to 3.
        if (index + 1 >= t.numInstruments)
        {
            instrument.warnings.add ("preset \"" + juce::String (preset.name) + "\": a zone names a missing instrument; skipped");
            return;
        }

        const auto at = index * 22;
        const auto owner = "instrument \"" + juce::String (t.inst.text (at, 20)) + "\"";
        std::vector<GenSet> zones;
        int modulators = 0;

        if (! zoneGenerators (t.ibag, t.numInstrumentBags, t.igen, t.numInstrumentGens, t.imod, t.numInstrumentMods,
                              t.inst.u16 (at + 20), t.inst.u16 (at + 22 + 20), zones, modulators, owner))
            return;

        if (modulators > 0)
            preset.note ("modulators", modulators);

        // Three layers, each over the one before: the format's defaults, the instrument's global
        // zone, then the zone itself. The preset's zone is not layered in but goes along
        // separately, because its values are offsets.
        auto global = instrumentDefaults();
        size_t first = 0;

        if (! zones.empty() && ! zones[0].has (sampleID))
        {
            global.overlay (zones[0]);
            first = 1;
        }

        for (auto z = first; z < zones.size(); ++z)
        {
            if (! zones[z].has (sampleID))
                continue;

            auto zone = global;
            zone.overlay (zones[z]);
            addRegion (preset, presetZone, zone);
        }
    }

    void addRegion (import::Preset& preset, const GenSet& p, const GenSet& i)
    {
        // Key and velocity ranges: the preset zone's narrows the instrument zone's.
        auto loKey = i.lo (keyRange), hiKey = i.hi (keyRange), loVel = i.lo (velRange), hiVel = i.hi (velRange);

        if (p.has (keyRange))
        {
            loKey = std::max (loKey, p.lo (keyRange));
            hiKey = std::min (hiKey, p.hi (keyRange));
        }

        if (p.has (velRange))
        {
            loVel = std::max (loVel, p.lo (velRange));
            hiVel = std::min (hiVel, p.hi (velRange));
        }

        hiKey = std::min (hiKey, 127);
        hiVel = std::min (hiVel, 127);

        if (loKey > hiKey || loVel > hiVel)
            return;

        const auto header = (int) (juce::uint16) i.get (sampleID);
        const auto sample = useSample (header);

        if (isCompressed (header) && preset.compressedSample.empty())
            preset.compressedSample = headers[(size_t) header].name;

        if (sample < 0)
            return;

        // Everything else adds up: the instrument's value plus the preset's offset.
        auto value = [&] (int g) { return i.get (g) + (p.has (g) && ! isInstrumentOnly (g) ? p.get (g) : 0); };
        const auto& h = headers[(size_t) header];
        const auto& s = instrument.samples[(size_t) sample];

        import::Region r;
        r.sample = sample;
        r.loKey = loKey;
        r.hiKey = hiKey;
        r.loVel = std::max (1, loVel);
        r.hiVel = hiVel;

        const auto root = i.get (overridingRootKey) >= 0 && i.get (overridingRootKey) <= 127 ? i.get (overridingRootKey)
                                                                                             : h.originalPitch;
        r.rootKey = root <= 127 ? root : 60;   // 255 marks an unpitched sample
        r.transpose = juce::jlimit (-120, 120, value (coarseTune));
        r.tuneCents = juce::jlimit (-99, 99, value (fineTune)) + h.correction;
        r.keyTrackCents = juce::jlimit (0, 1200, value (scaleTuning));

        // FluidSynth, the format's reference player, takes 0.4 of the attenuation generator (as
        // the original hardware did): follow it, so imported levels match what owners hear.
        r.gainDb = -0.4 * juce::jlimit (0, 1440, value (initialAttenuation)) / 10.0;
        r.pan = juce::jlimit (-500, 500, value (pan)) / 500.0;
        r.velocityExponent = 2.0;   // the format's default velocity-to-attenuation curve

        auto& e = r.envelope;
        e.fallsInDecibels = true;
        e.delay = timecentsToSeconds (value (delayVolEnv), 5000);
        e.attack = timecentsToSeconds (value (attackVolEnv), 8000);
        e.hold = timecentsToSeconds (value (holdVolEnv), 5000);
        // The sustain generator counts centibels of attenuation on a 100 dB scale that the
        // reference player spreads over 96 dB; the decay time is that of the whole scale.
        const auto sustain = juce::jlimit (0, 1000, value (sustainVolEnv));
        e.sustainDb = -0.096 * sustain;
        e.decay = timecentsToSeconds (value (decayVolEnv), 8000) * sustain / 1000.0;
        e.release = timecentsToSeconds (value (releaseVolEnv), 8000);

        // Sample addresses: the header's points moved by the offset generators (fine + 32768 coarse).
        const auto length = (juce::int64) s.frames.size();
        const auto start = (juce::int64) i.get (startAddrsOffset) + 32768 * (juce::int64) i.get (startAddrsCoarseOffset);
        const auto end = length + i.get (endAddrsOffset) + 32768 * (juce::int64) i.get (endAddrsCoarseOffset);
        r.offset = juce::jlimit<juce::int64> (0, length - 1, start);
        r.end = juce::jlimit<juce::int64> (r.offset + 1, length, end);

        const auto mode = i.get (sampleModes) & 3;
        r.loopMode = mode == 1 ? zp::LoopMode::continuous : mode == 3 ? zp::LoopMode::sustain : zp::LoopMode::none;
        r.loopStart = (juce::int64) h.loopStart - (juce::int64) h.start + i.get (startloopAddrsOffset)
                      + 32768 * (juce::int64) i.get (startloopAddrsCoarseOffset);
        r.loopEnd = (juce::int64) h.loopEnd - (juce::int64) h.start + i.get (endloopAddrsOffset)
                    + 32768 * (juce::int64) i.get (endloopAddrsCoarseOffset);

        // An exclusive class cuts its own notes: in the model, a class that is off by itself.
        r.exclusiveClass = r.offBy = std::max (0, i.get (exclusiveClass));

        noteUnsupported (preset, value);
        preset.regions.push_back (r);
    }

    // Adds notes to the preset's report for settings the region cannot carry. `value` is the
    // summing lambda of `addRegion`, so an effect set only at the preset level is found, and one
    // that the preset cancels out is not reported.
    template <typename Value>
    void noteUnsupported (import::Preset& preset, Value&& value)
    {
        if (value (initialFilterFc) < 13500 || value (initialFilterQ) > 0)
            preset.note ("filters (initialFilterFc/Q)");

        if (value (modLfoToPitch) != 0 || value (vibLfoToPitch) != 0 || value (modLfoToVolume) != 0 || value (modLfoToFilterFc) != 0)
            preset.note ("LFOs (vibrato, tremolo, filter)");

        if (value (modEnvToPitch) != 0 || value (modEnvToFilterFc) != 0)
            preset.note ("modulation envelope (pitch, filter)");

        if (value (chorusEffectsSend) > 0 || value (reverbEffectsSend) > 0)
            preset.note ("effects sends (reverb, chorus)");

        if (value (keynumToVolEnvHold) != 0 || value (keynumToVolEnvDecay) != 0)
            preset.note ("envelope times that follow the key");

        // Both default to -1, so any value from 0 up, including key 0, was set by the file.
        if (value (keynum) >= 0 || value (velocity) >= 0)
            preset.note ("fixed key or velocity (keynum, velocity)");
    }

    Bytes bytes;
    std::string name;
    import::Instrument instrument;
    Tables t;
    bool haveTables = false;
    // Stays 0 when the file has no `ifil` chunk; the 24-bit data is then not used.
    int version = 0;
    Bytes smpl, sm24;
    std::vector<SampleHeader> headers;
    // Runs parallel to `headers` and maps a header to its place in `instrument.samples`, where
    // only the usable samples that some region needs end up.
    std::vector<int> sampleIndex;
    import::UniqueNames names;
};
} // namespace

// Looks at the first 12 bytes only and applies the same test as `Reader::run`, so a file accepted
// here can still be refused when it is read. Shorter data gives false.
bool Sf2Reader::looksLikeSoundFont (const void* data, size_t size) noexcept
{
    const Bytes b { static_cast<const juce::uint8*> (data), size };
    return b.is (0, "RIFF") && b.is (8, "sfbk");
}

import::Instrument Sf2Reader::read (const void* data, size_t size, const std::string& fileName)
{
    // The data is needed only during this call: the result holds its own copies of the texts and
    // audio.
    return Reader ({ static_cast<const juce::uint8*> (data), size }, fileName).run();
}

} // namespace zp
