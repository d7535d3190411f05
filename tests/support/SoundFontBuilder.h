#pragma once

// Writes small SoundFont 2 files for the importer's tests and the fuzz seeds: presets over
// instruments over samples, with the generators given as (number, value) pairs, so a test can say
// exactly what a zone holds.

#include <juce_core/juce_core.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

struct SoundFontBuilder
{
    // Unscoped on purpose of use: the names convert to int inside a Zone's pairs.
    enum Generator
    {
        startAddrsOffset = 0, endAddrsOffset = 1, startAddrsCoarseOffset = 4, initialFilterFc = 8, reverbEffectsSend = 16,
        pan = 17, delayVolEnv = 33, attackVolEnv = 34, holdVolEnv = 35, decayVolEnv = 36, sustainVolEnv = 37,
        releaseVolEnv = 38, instrument = 41, keyRange = 43, velRange = 44, initialAttenuation = 48, coarseTune = 51,
        fineTune = 52, sampleID = 53, sampleModes = 54, scaleTuning = 56, exclusiveClass = 57, overridingRootKey = 58
    };

    // The low bound goes in the low byte: range (36, 60) is 36 + 60 * 256 = 15396, stored as the
    // bytes 36, 60.
    static int range (int lo, int hi) { return lo | (hi << 8); }

    struct Sample
    {
        std::string name;
        std::vector<float> frames;
        int rate = 44100;
        int originalPitch = 60;
        int correction = 0;
        int loopStart = 0, loopEnd = 0;   ///< frames from the sample's start
        int type = 1;                     ///< 1 mono, 2 right, 4 left
        int link = 0;
        /** Marked compressed (as an SF3 font's Ogg Vorbis samples are): the frames, as 16-bit
            words, stand for the stream's bytes, and the header gives their byte offsets. */
        bool compressed = false;
    };

    /** A zone: its generators in order. Put keyRange first and sampleID / instrument last, as
        the format asks. A zone without sampleID (instrument) or instrument (preset) first in its
        list is the list's global zone. */
    using Zone = std::vector<std::pair<int, int>>;

    struct Instrument
    {
        std::string name;
        std::vector<Zone> zones;
    };

    struct Preset
    {
        std::string name;
        int bank = 0, program = 0;
        std::vector<Zone> zones;
    };

    std::string name = "Test font";
    bool twentyFourBit = false;
    /** The sample data one byte longer, odd, without the pad byte that should follow (as some
        compressed fonts are written): the lists holding it are odd and unpadded too. */
    bool oddSampleChunk = false;
    std::vector<Sample> samples;
    std::vector<Instrument> instruments;
    std::vector<Preset> presets;

    /** One preset over one instrument with one zone per given instrument zone: the common case. */
    void addSimplePreset (const std::string& presetName, int bank, int program, const std::vector<Zone>& instrumentZones,
                          const Zone& presetZone = {})
    {
        // The instrument is added first, so its index is the new size minus one.
        instruments.push_back ({ presetName, instrumentZones });
        auto zone = presetZone;
        // Appended after the caller's generators because the instrument generator must close the
        // zone.
        zone.push_back ({ instrument, (int) instruments.size() - 1 });
        presets.push_back ({ presetName, bank, program, { zone } });
    }

    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream info, sdta, pdta;

        // INFO
        info.write ("INFO", 4);
        chunk (info, "ifil", [] (juce::MemoryOutputStream& o) { o.writeShort (2); o.writeShort (4); });
        chunk (info, "INAM", [&] (juce::MemoryOutputStream& o) { text (o, name, name.size() + 1 + ((name.size() + 1) & 1)); });

        // sdta: every sample followed by 46 zero frames, as the format asks.
        std::vector<juce::uint32> starts;
        juce::MemoryOutputStream smpl, sm24;

        for (const auto& s : samples)
        {
            starts.push_back ((juce::uint32) (smpl.getDataSize() / 2));

            for (size_t i = 0; i < s.frames.size() + 46; ++i)
            {
                const auto v = i < s.frames.size() ? (double) s.frames[i] : 0.0;
                const auto v24 = (int) juce::jlimit (-8388608.0, 8388607.0, std::round (v * 8388608.0));
                const auto v16 = twentyFourBit ? (v24 >> 8) : (int) juce::jlimit (-32768.0, 32767.0, std::round (v * 32768.0));
                smpl.writeShort ((short) v16);
                sm24.writeByte ((char) (v24 & 0xff));
            }
        }

        if (oddSampleChunk)
            smpl.writeByte (0);

        sdta.write ("sdta", 4);
        chunk (sdta, "smpl", [&] (juce::MemoryOutputStream& o) { o.write (smpl.getData(), smpl.getDataSize()); });

        if (twentyFourBit)
            chunk (sdta, "sm24", [&] (juce::MemoryOutputStream& o)
            {
                o.write (sm24.getData(), sm24.getDataSize());
                if (sm24.getDataSize() & 1)
                    o.writeByte (0);
            });

        // pdta: the nine tables, each ending with its terminal record.
        pdta.write ("pdta", 4);
        std::vector<std::pair<int, int>> pbags, ibags;   // (gen index, mod index)
        std::vector<std::pair<int, int>> pgens, igens;

        for (const auto& p : presets)
            for (const auto& z : p.zones)
            {
                pbags.push_back ({ (int) pgens.size(), 0 });
                pgens.insert (pgens.end(), z.begin(), z.end());
            }

        for (const auto& i : instruments)
            for (const auto& z : i.zones)
            {
                ibags.push_back ({ (int) igens.size(), 0 });
                igens.insert (igens.end(), z.begin(), z.end());
            }

        chunk (pdta, "phdr", [&] (juce::MemoryOutputStream& o)
        {
            int bag = 0;

            for (const auto& p : presets)
            {
                text (o, p.name, 20);
                o.writeShort ((short) p.program);
                o.writeShort ((short) p.bank);
                o.writeShort ((short) bag);
                o.writeInt (0); o.writeInt (0); o.writeInt (0);
                bag += (int) p.zones.size();
            }

            text (o, "EOP", 20);
            o.writeShort (0); o.writeShort (0); o.writeShort ((short) bag);
            o.writeInt (0); o.writeInt (0); o.writeInt (0);
        });
        bagChunk (pdta, "pbag", pbags, (int) pgens.size());
        chunk (pdta, "pmod", [] (juce::MemoryOutputStream& o) { o.writeRepeatedByte (0, 10); });
        genChunk (pdta, "pgen", pgens);
        chunk (pdta, "inst", [&] (juce::MemoryOutputStream& o)
        {
            int bag = 0;

            for (const auto& i : instruments)
            {
                text (o, i.name, 20);
                o.writeShort ((short) bag);
                bag += (int) i.zones.size();
            }

            text (o, "EOI", 20);
            o.writeShort ((short) bag);
        });
        bagChunk (pdta, "ibag", ibags, (int) igens.size());
        chunk (pdta, "imod", [] (juce::MemoryOutputStream& o) { o.writeRepeatedByte (0, 10); });
        genChunk (pdta, "igen", igens);
        chunk (pdta, "shdr", [&] (juce::MemoryOutputStream& o)
        {
            for (size_t i = 0; i < samples.size(); ++i)
            {
                const auto& s = samples[i];
                const auto unit = s.compressed ? 2 : 1;   // bytes, not frames
                text (o, s.name, 20);
                o.writeInt ((int) starts[i] * unit);
                o.writeInt ((int) (starts[i] + s.frames.size()) * unit);
                o.writeInt ((int) starts[i] + s.loopStart);
                o.writeInt ((int) starts[i] + s.loopEnd);
                o.writeInt (s.rate);
                o.writeByte ((char) s.originalPitch);
                o.writeByte ((char) s.correction);
                o.writeShort ((short) s.link);
                o.writeShort ((short) (s.type | (s.compressed ? 0x10 : 0)));
            }

            text (o, "EOS", 20);
            o.writeRepeatedByte (0, 26);
        });

        juce::MemoryOutputStream body, file;
        body.write ("sfbk", 4);
        list (body, info);
        list (body, sdta);
        list (body, pdta);
        file.write ("RIFF", 4);
        file.writeInt ((int) body.getDataSize());
        file.write (body.getData(), body.getDataSize());
        return file.getMemoryBlock();
    }

private:
    template <typename F>
    static void chunk (juce::MemoryOutputStream& out, const char* id, F&& fill)
    {
        // The payload is collected first because its size is written ahead of it. No padding is
        // added here, so fill must produce an even number of bytes.
        juce::MemoryOutputStream payload;
        fill (payload);
        out.write (id, 4);
        out.writeInt ((int) payload.getDataSize());
        out.write (payload.getData(), payload.getDataSize());
    }

    static void list (juce::MemoryOutputStream& out, const juce::MemoryOutputStream& body)
    {
        // The body already begins with its four-character list type, so the size covers that too.
        out.write ("LIST", 4);
        out.writeInt ((int) body.getDataSize());
        out.write (body.getData(), body.getDataSize());
    }

    static void text (juce::MemoryOutputStream& o, const std::string& s, size_t length)
    {
        // The last byte is always zero, so a 20-byte field keeps at most 19 characters of a longer
        // name.
        for (size_t i = 0; i < length; ++i)
            o.writeByte (i < s.size() && i + 1 < length ? s[i] : 0);
    }

    static void bagChunk (juce::MemoryOutputStream& pdta, const char* id, const std::vector<std::pair<int, int>>& bags, int numGens)
    {
        chunk (pdta, id, [&] (juce::MemoryOutputStream& o)
        {
            for (const auto& [g, m] : bags)
            {
                o.writeShort ((short) g);
                o.writeShort ((short) m);
            }

            // The terminal bag points one past the last generator, which gives the last zone its
            // end.
            o.writeShort ((short) numGens);
            o.writeShort (0);
        });
    }

    static void genChunk (juce::MemoryOutputStream& pdta, const char* id, const std::vector<std::pair<int, int>>& gens)
    {
        chunk (pdta, id, [&] (juce::MemoryOutputStream& o)
        {
            for (const auto& [g, v] : gens)
            {
                o.writeShort ((short) g);
                // Keeps the low 16 bits, so negative amounts are stored in two's complement.
                o.writeShort ((short) v);
            }

            // Four zero bytes form the terminal generator record, a zero number and a zero value.
            o.writeInt (0);
        });
    }
};
