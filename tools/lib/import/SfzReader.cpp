/*
 * Builds an instrument with one preset from an .sfz file and the audio files it names. read() has
 * SfzParser flatten the text first, giving it a loader for includes, then passes the parsed
 * regions to addRegions with a callback that loads samples on demand. Both callbacks find their
 * files through resolveInside. The sample callback appends to the same instrument that addRegions
 * is filling and returns indexes into its sample list. Only an unusable top file throws; a bad
 * include or sample becomes a warning, and a region without a usable sample is left out.
 */
#include "SfzReader.h"

#include "ImportNames.h"

#include "lib/AudioFileImporter.h"
#include "lib/ToolError.h"

#include <cmath>
#include <set>

namespace
{
using Opcodes = SfzParser::Opcodes;

// The order of the names is their priority: when a region has several spellings of an opcode, the
// first one listed here wins. The result points into the map and is valid only as long as that
// entry is.
const std::string* find (const Opcodes& o, std::initializer_list<const char*> names)
{
    for (auto* n : names)
        if (auto it = o.find (n); it != o.end())
            return &it->second;

    return nullptr;
}

double number (const Opcodes& o, std::initializer_list<const char*> names, double fallback, double lo, double hi)
{
    const auto* v = find (o, names);

    if (v == nullptr)
        return fallback;

    const auto text = juce::String (*v).trim();

    // The character test turns away words such as "nan" or "inf" and values with units. An
    // overflowing "1e999" passes it but is caught by isfinite below.
    if (text.isEmpty() || ! text.containsOnly ("+-0123456789.eE"))
        return fallback;

    const auto d = text.getDoubleValue();
    // Only a parsed value is limited to lo..hi; the fallback is returned as given, so a caller can
    // use one outside the range to mean "not set". The limits also keep the values within the
    // integer types callers cast to.
    return std::isfinite (d) ? juce::jlimit (lo, hi, d) : fallback;
}

int key (const Opcodes& o, std::initializer_list<const char*> names, int fallback)
{
    const auto* v = find (o, names);

    if (v == nullptr)
        return fallback;

    const auto k = parseSfzKey (*v);
    // Text that parseSfzKey refuses counts as if the opcode were absent.
    return k >= 0 ? k : fallback;
}

// Opcodes read into the model, and those the model knows it does not keep (reported by kind).
const std::set<std::string> readOpcodes {
    "sample", "default_path", "lokey", "hikey", "key", "pitch_keycenter", "lovel", "hivel", "tune", "pitch",
    "transpose", "pitch_keytrack", "volume", "gain", "pan", "amp_veltrack", "ampeg_delay", "ampeg_attack",
    "ampeg_hold", "ampeg_decay", "ampeg_sustain", "ampeg_release", "seq_length", "seq_position", "trigger",
    "loop_mode", "loopmode", "loop_start", "loopstart", "loop_end", "loopend", "loop_crossfade", "group",
    "off_by", "sw_lokey", "sw_hikey", "sw_last", "offset", "end"
};

const char* kindOf (const std::string& opcode)
{
    // rfind with position 0 can match only at the start, which makes it a prefix test. A null
    // result means no common kind, and the caller then reports the opcode by its own name.
    auto starts = [&] (const char* prefix) { return opcode.rfind (prefix, 0) == 0; };

    if (starts ("fil") || starts ("cutoff") || starts ("resonance") || starts ("fileg"))
        return "filters";
    if (starts ("amplfo") || starts ("pitchlfo") || starts ("fillfo") || starts ("lfo"))
        return "LFOs";
    if (starts ("pitcheg"))
        return "pitch envelope";
    if (starts ("effect") || starts ("reverb") || starts ("chorus"))
        return "effects sends";
    if (starts ("on_lo") || starts ("on_hi") || starts ("lo") || starts ("hi"))
        return nullptr;   // controller and random ranges: reported by name
    return nullptr;
}
} // namespace

juce::File SfzReader::resolveInside (const juce::File& folder, const std::string& path, std::string& error)
{
    // Backslashes are converted before the checks, so that "..\\" is split and refused just like
    // "../".
    auto p = juce::String::fromUTF8 (path.c_str()).trim().replaceCharacter ('\\', '/');

    if (p.isEmpty())
    {
        error = "an empty path";
        return {};
    }

    if (p.startsWithChar ('/') || (p.length() > 1 && p[1] == ':'))
    {
        error = "the path \"" + path + "\" is absolute; paths must stay inside the instrument's folder";
        return {};
    }

    // Whole path parts are compared, so a name like "a..b.wav" passes, while "x/../y.wav" is
    // refused even though it would end up inside the folder.
    for (const auto& part : juce::StringArray::fromTokens (p, "/", {}))
    {
        if (part == "..")
        {
            error = "the path \"" + path + "\" leaves the instrument's folder (\"..\"); paths must stay inside it";
            return {};
        }
    }

    const auto file = folder.getChildFile (p);

    // Links could still lead out: compare the real locations.
    if (! file.getLinkedTarget().isAChildOf (folder.getLinkedTarget()))
    {
        error = "the path \"" + path + "\" leads outside the instrument's folder";
        return {};
    }

    return file;
}

void SfzReader::addRegions (const SfzParser::Result& parsed, import::Instrument& instrument, import::Preset& preset,
                            const SampleSource& sampleFor)
{
    for (const auto& [name, count] : parsed.ignoredHeaders)
        instrument.warnings.add ("the opcodes under " + juce::String (count) + " " + juce::String (name)
                                 + " headers are not read");

    for (const auto& given : parsed.regions)
    {
        const auto& o = given.opcodes;

        // Counted once per region and kind.
        std::set<std::string> notKept;

        // The set merges opcodes of one kind: a region with both "cutoff" and "resonance" adds a
        // single note, "filters". This runs before the checks that drop regions, so dropped ones
        // are counted too.
        for (const auto& [name, value] : o)
            if (readOpcodes.count (name) == 0)
                notKept.insert (kindOf (name) != nullptr ? std::string (kindOf (name)) : "opcode " + name.substr (0, 40));

        for (const auto& what : notKept)
            preset.note (what);

        const auto* samplePath = find (o, { "sample" });

        if (samplePath == nullptr || samplePath->empty())
        {
            instrument.warnings.add (juce::String (given.source) + ": a region without a sample is left out");
            continue;
        }

        // A missing trigger counts as "attack".
        if (const auto* trigger = find (o, { "trigger" }); trigger != nullptr && *trigger != "attack")
        {
            preset.note ("trigger=" + trigger->substr (0, 20) + " regions (left out)");
            continue;
        }

        // Tested before default_path is put in front, as the star would no longer be the first
        // character afterwards.
        if (samplePath->front() == '*')
        {
            preset.note ("generated samples (" + samplePath->substr (0, 20) + ", left out)");
            continue;
        }

        const auto* defaultPath = find (o, { "default_path" });
        std::string error;
        // The two are joined as plain text without a separator: "Kit/" and "kick.wav" give
        // "Kit/kick.wav", but "Kit" would give "Kitkick.wav". The callback must return valid
        // indexes into instrument.samples, which are used unchecked below.
        const auto samples = sampleFor ((defaultPath != nullptr ? *defaultPath : std::string()) + *samplePath, error);

        if (samples.empty())
        {
            instrument.warnings.add (juce::String (given.source) + ": " + juce::String (error) + "; the region is left out");
            continue;
        }

        import::Region r;
        r.sample = samples[0];

        // "key" only supplies defaults: key=36 alone gives range 36..36 and root 36, and adding
        // pitch_keycenter=60 changes just the root. With none of them the region covers 0..127
        // with root 60.
        const auto k = key (o, { "key" }, -1);
        r.loKey = key (o, { "lokey" }, k >= 0 ? k : 0);
        r.hiKey = key (o, { "hikey" }, k >= 0 ? k : 127);
        r.rootKey = key (o, { "pitch_keycenter" }, k >= 0 ? k : 60);
        // Raised to at least 1, because a MIDI note-on with velocity 0 means note-off.
        r.loVel = std::max (1, (int) number (o, { "lovel" }, 1, 0, 127));
        r.hiVel = (int) number (o, { "hivel" }, 127, 0, 127);
        r.tuneCents = number (o, { "tune", "pitch" }, 0, -9600, 9600);
        r.transpose = (int) number (o, { "transpose" }, 0, -127, 127);
        r.keyTrackCents = number (o, { "pitch_keytrack" }, 100, -1200, 1200);
        r.gainDb = number (o, { "volume", "gain" }, 0, -144, 48);
        r.pan = number (o, { "pan" }, 0, -100, 100) / 100.0;
        // Full tracking of 100 percent gives an exponent of 2, 50 percent gives 1, and negative
        // tracking a negative exponent.
        r.velocityExponent = 2.0 * number (o, { "amp_veltrack" }, 100, -100, 100) / 100.0;

        auto& e = r.envelope;
        e.delay = number (o, { "ampeg_delay" }, 0, 0, 100);
        e.attack = number (o, { "ampeg_attack" }, 0, 0, 100);
        e.hold = number (o, { "ampeg_hold" }, 0, 0, 100);
        e.decay = number (o, { "ampeg_decay" }, 0, 0, 100);
        const auto sustain = number (o, { "ampeg_sustain" }, 100, 0, 100);
        // Percent to decibels: 50 gives about -6.02 dB and 100 gives 0. Zero has no logarithm, so
        // it is set to -100 dB.
        e.sustainDb = sustain > 0.0 ? 20.0 * std::log10 (sustain / 100.0) : -100.0;
        e.release = number (o, { "ampeg_release" }, 0, 0, 100);

        r.seqLength = (int) number (o, { "seq_length" }, 1, 1, 100);
        r.seqPosition = (int) number (o, { "seq_position" }, 1, 1, 100);
        // This is the opcode "group", a number paired with off_by, and not the <group> header.
        r.exclusiveClass = (int) number (o, { "group" }, 0, -1.0e9, 1.0e9);
        r.offBy = (int) number (o, { "off_by" }, 0, -1.0e9, 1.0e9);
        r.switchLo = key (o, { "sw_lokey" }, -1);
        r.switchHi = key (o, { "sw_hikey" }, -1);
        r.switchKey = key (o, { "sw_last" }, -1);

        // Taken only after sampleFor has run: that call may grow the vector, which would leave an
        // earlier reference dangling.
        const auto& sample = instrument.samples[(size_t) r.sample];
        const auto length = (juce::int64) sample.frames.size();
        r.offset = (juce::int64) number (o, { "offset" }, 0, 0, 2.0e9);
        // The opcode names the last frame played, while the model stores the one after it: end=999
        // becomes 1000. Without the opcode, -1 is stored.
        r.end = find (o, { "end" }) != nullptr ? (juce::int64) number (o, { "end" }, (double) length, 0, 2.0e9) + 1 : -1;

        const auto* mode = find (o, { "loop_mode", "loopmode" });
        const auto hasLoop = sample.loopStart >= 0 || find (o, { "loop_start", "loopstart" }) != nullptr;

        // Without a mode, loop points in the file or a loop start opcode are enough to switch
        // looping on. Modes not matched below leave the loop mode at the default of Region.
        if (mode == nullptr)
            r.loopMode = hasLoop ? zp::LoopMode::continuous : zp::LoopMode::none;
        else if (*mode == "one_shot")
            r.oneShot = true;
        else if (*mode == "loop_continuous")
            r.loopMode = zp::LoopMode::continuous;
        else if (*mode == "loop_sustain")
            r.loopMode = zp::LoopMode::sustain;

        r.loopStart = (juce::int64) number (o, { "loop_start", "loopstart" }, (double) sample.loopStart, -1, 2.0e9);
        // The opcode is inclusive and gets the + 1; sample.loopEnd is already exclusive, so adding
        // one there would make the loop a frame too long.
        r.loopEnd = find (o, { "loop_end", "loopend" }) != nullptr
                        ? (juce::int64) number (o, { "loop_end", "loopend" }, 0, 0, 2.0e9) + 1
                        : sample.loopEnd;
        r.loopCrossfade = number (o, { "loop_crossfade" }, 0, 0, 100);

        // `r` must be complete by now, since both channels are copies that differ only in side and
        // sample.
        if (samples.size() == 2)
        {
            // A stereo file: the same region twice, one per channel, sent hard left and right.
            auto left = r, right = r;
            left.stereoLeft = true;
            right.stereoRight = true;
            right.sample = samples[1];
            preset.regions.push_back (left);
            preset.regions.push_back (right);
        }
        else
        {
            preset.regions.push_back (r);
        }
    }
}

import::Instrument SfzReader::read (const juce::File& sfzFile)
{
    if (! sfzFile.existsAsFile())
        throw ToolError (sfzFile.getFullPathName() + ": no such file");

    // Instruments are text: a file far beyond any real one is a mistake, not an instrument.
    if (sfzFile.getSize() > (juce::int64) SfzParser::maxTotalText)
        throw ToolError (sfzFile.getFullPathName() + ": too large for an SFZ file");

    const auto folder = sfzFile.getParentDirectory();
    const auto rootName = sfzFile.getFileName().toStdString();

    auto loader = [&] (const std::string& path, std::string& text, std::string& resolved, std::string& error)
    {
        const auto file = resolveInside (folder, path, error);

        // resolveInside signals failure with a default File and has already filled in the error.
        if (file == juce::File())
            return false;

        if (! file.existsAsFile())
        {
            error = "no such file";
            return false;
        }

        if (file.getSize() > (juce::int64) SfzParser::maxTotalText)
        {
            error = "too large for an SFZ file";
            return false;
        }

        text = file.loadFileAsString().toStdString();
        // The path relative to the folder is one name for different spellings, such as either kind
        // of slash. For the top file it equals rootName, so an include that leads back to it is
        // found as a cycle.
        resolved = file.getRelativePathFrom (folder).toStdString();
        return true;
    };

    const auto parsed = SfzParser::parse (sfzFile.loadFileAsString().toStdString(), rootName, loader);

    import::Instrument instrument;
    instrument.name = sfzFile.getFileNameWithoutExtension().toStdString();
    instrument.warnings.addArray (parsed.warnings);

    import::Preset preset;
    preset.name = instrument.name;

    import::UniqueNames names;
    std::map<std::string, std::vector<int>> loaded;   // by path inside the folder
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const AudioFileImporter importer;

    auto sampleFor = [&] (const std::string& path, std::string& error) -> std::vector<int>
    {
        const auto file = resolveInside (folder, path, error);

        if (file == juce::File())
            return {};

        const auto key = file.getFullPathName().toStdString();

        // An empty list marks a file that failed before: it is not opened again for each region,
        // and the message points to the first warning, which has the details.
        if (auto it = loaded.find (key); it != loaded.end())
        {
            if (it->second.empty())
                error = "sample \"" + path + "\" could not be read (see above)";

            return it->second;
        }

        // The entry is made before any check, so every early return below leaves the empty list
        // that marks a failure. Later insertions into a std::map do not move it, so the reference
        // stays valid.
        auto& indexes = loaded[key];

        if (! file.existsAsFile())
        {
            error = "sample \"" + path + "\" is missing";
            return {};
        }

        // This reader only supplies the channel count and loop points. It is closed before the
        // importer opens the file to read the frames.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || reader->numChannels < 1)
        {
            error = "sample \"" + path + "\" is not a readable WAV, AIFF, FLAC or Ogg Vorbis file";
            return {};
        }

        const auto channels = (int) reader->numChannels;
        const auto loopStart = reader->metadataValues.getValue ("Loop0Start", "-1").getLargeIntValue();
        const auto loopEnd = reader->metadataValues.getValue ("Loop0End", "-1").getLargeIntValue();
        reader.reset();

        if (channels > 2)
        {
            error = "sample \"" + path + "\" has " + juce::String (channels).toStdString() + " channels (mono or stereo only)";
            return {};
        }

        const auto base = file.getFileNameWithoutExtension().toStdString();

        try
        {
            // The file is read once per channel, and each channel becomes a mono sample of its
            // own. Left comes first, the order addRegions relies on for stereo.
            for (int c = 0; c < channels; ++c)
            {
                auto audio = importer.read (file, c == 0 ? ChannelChoice::left : ChannelChoice::right);
                import::Sample s;
                s.name = names.unique (channels == 1 ? base : base + (c == 0 ? " L" : " R"));
                s.sampleRate = audio.sampleRate;
                s.bitsPerSample = audio.bitsPerSample;
                s.frames = std::move (audio.frames);

                // The file's own loop (WAV smpl chunk); the end is inclusive there.
                if (loopStart >= 0 && loopEnd > loopStart)
                {
                    s.loopStart = loopStart;
                    s.loopEnd = loopEnd + 1;
                }

                indexes.push_back ((int) instrument.samples.size());
                instrument.samples.push_back (std::move (s));
            }
        }
        catch (const ToolError& e)
        {
            error = e.getMessage().toStdString();
            // If the right channel fails after the left was stored, the whole file must count as
            // failed; a single index left here would pass for a mono sample.
            indexes.clear();
        }

        return indexes;
    };

    addRegions (parsed, instrument, preset, sampleFor);
    instrument.presets.push_back (std::move (preset));
    return instrument;
}
