#include "DemoInstrument.h"

#include "lib/layout/EditorLayout.h"
#include "lib/layout/EditorPictures.h"
#include "DemoSynth.h"

#include "config/ConfigWriter.h"
#include "samplebin/SampleBinWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr int rate = 44100;

/** A zone of a multi-sampled sound: recorded at `centre`, played over [from, to]. */
struct Zone
{
    int centre, from, to;
};

// Piano zones every octave; harp zones a little wider apart.
const Zone pianoZones[] = { { 33, 21, 38 }, { 45, 39, 50 }, { 57, 51, 62 }, { 69, 63, 74 }, { 81, 75, 108 } };
// Like the piano's, these ranges cover keys 21 to 108 without gap or overlap: each `from` is one
// above the previous `to`. addZoneReferences() writes one reference per zone, so an overlap would
// put two references on a key and a gap would leave a key with none.
const Zone harpZones[] = { { 40, 21, 47 }, { 55, 48, 61 }, { 67, 62, 73 }, { 79, 74, 108 } };
// These counts steer both the XML from addSoundDefinitions() and the sample loops in create(): 5 *
// 3 * 2 = 30 piano samples and 4 * 3 * 3 = 36 harp samples. The licence lines repeat them as plain
// text and have to be edited by hand.
constexpr int pianoVariations = 2, harpVariations = 3, velocityLayers = 3;
constexpr int droneNote = 48;
constexpr int organNote = 48;

// Middle C (60) is C4 here, so 33 gives "A1" and 48 gives "C3". A sharp is spelt with an "s", 49
// giving "Cs3", which keeps '#' out of the sample names and of the WAV file names made from them.
std::string noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4).replace ("#", "s").toStdString();
}

// Layers and variations count from 0 in the code and from 1 in the name: piano note 33, layer 0,
// variation 1 is "Piano_A1_v1_rr2". The configuration and create() both call this, so a change to
// the pattern reaches both sides.
std::string sampleName (const char* sound, int note, int layer, int variation)
{
    return std::string (sound) + "_" + noteName (note) + "_v" + std::to_string (layer + 1) + "_rr" + std::to_string (variation + 1);
}

// The link between a sound's definition and the patches' references to it, such as "Piano A1".
// Both sides pass the zone's centre note, not a key of the range it is played over.
std::string soundName (const char* sound, int note)
{
    return std::string (sound) + " " + noteName (note);
}

//==============================================================================
using Doc = zp::ConfigDocument;

void addSoundDefinitions (Doc& doc, const char* prefix, const Zone* zones, int numZones, int variations)
{
    for (int z = 0; z < numZones; ++z)
    {
        Doc::SoundDefinition sound;
        sound.name = soundName (prefix, zones[z].centre);
        sound.xFade = 1;
        sound.velLayers = velocityLayers;

        for (int layer = 0; layer < velocityLayers; ++layer)
        {
            Doc::SoundElement element;
            element.roundRobinType = "CYCLE";

            for (int v = 0; v < variations; ++v)
                element.samples.push_back (sampleName (prefix, zones[z].centre, layer, v));

            sound.elements.push_back (std::move (element));
        }

        doc.sounds.push_back (std::move (sound));
    }
}

/** A sound of one sample over the whole velocity range. */
Doc::SoundDefinition singleSampleSound (const std::string& name, const std::string& sample)
{
    Doc::SoundElement element;
    element.velocityRangeFrom = 0;
    element.velocityRangeTo = 1;
    element.xFadeVelocityTo = 1;
    element.sample = sample;
    return { name, {}, {}, { element } };
}

Doc::SoundPlacement placement (const std::string& name, int from, int to, int centre)
{
    Doc::SoundPlacement ref;
    ref.name = name;
    ref.noteRangeFrom = from;
    ref.noteRangeTo = to;
    ref.centerNote = centre;
    return ref;
}

/** References to a zoned sound's zones, each clipped to [from, to]. */
void addZoneReferences (Doc::Patch& patch, const char* prefix, const Zone* zones, int numZones,
                        int from, int to, int soundSet, int layer)
{
    for (int z = 0; z < numZones; ++z)
    {
        const auto lo = juce::jmax (from, zones[z].from), hi = juce::jmin (to, zones[z].to);

        if (lo > hi)
            continue;

        auto ref = placement (soundName (prefix, zones[z].centre), lo, hi, zones[z].centre);
        ref.soundSet = soundSet;
        ref.layer = layer;
        patch.sounds.push_back (std::move (ref));
    }
}

Doc::Patch makePatch (const char* name, int from, int to, int voices, double gainDb,
                      double veloSens, double attack, double release)
{
    Doc::Patch patch;
    patch.name = name;
    patch.rangeFromKey = from;
    patch.rangeToKey = to;

    patch.setup = Doc::Setup {};
    patch.setup->numVoices = voices;
    patch.setup->gainDb = gainDb;
    patch.setup->veloSens = veloSens;

    patch.pitchwheel = Doc::Pitchwheel {};
    patch.pitchwheel->mode = "CONTINUOUS";
    patch.pitchwheel->rangeSt = 2;

    patch.envelope = Doc::Envelope {};
    patch.envelope->attackTime = attack;
    patch.envelope->sustainDb = 0;
    patch.envelope->releaseTime = release;
    return patch;
}

Doc::KeyGroup keyGroup (const char* name, int from, int to, bool mono)
{
    Doc::KeyGroup g;
    g.name = name;
    g.rangeFromKey = from;
    g.rangeToKey = to;
    g.mono = mono ? 1 : 0;
    return g;
}

std::string createConfiguration (const EditorLayout& layout)
{
    Doc doc;

    //== Sounds
    addSoundDefinitions (doc, "Piano", pianoZones, (int) std::size (pianoZones), pianoVariations);
    addSoundDefinitions (doc, "Harp", harpZones, (int) std::size (harpZones), harpVariations);
    doc.sounds.push_back (singleSampleSound ("Tanpura", "Tanpura_" + noteName (droneNote)));
    doc.sounds.push_back (singleSampleSound ("Organ", "Organ_" + noteName (organNote)));

    // Its sustain loop travels with the sample, in the container's loops entry.

    //== Patches
    const auto nz = (int) std::size (pianoZones), hz = (int) std::size (harpZones);

    {
        // Two sound sets on one keyboard, chosen by the keys C1 (piano) and C#1 (harp).
        auto p = makePatch ("Piano & Harp", 28, 108, 48, -10.0, 0.8, 0.0, 0.5);
        p.layers = std::vector<Doc::Layer> { { 1, -1.0 } };

        p.keyswitches = Doc::Keyswitches {};
        p.keyswitches->rangeFromKey = 24;
        p.keyswitches->rangeToKey = 25;
        const char* names[] = { "Piano", "Harp" };

        for (int i = 0; i < 2; ++i)
            p.keyswitches->keys.push_back ({ "SOUNDSET", names[i], i, i, 1 });

        addZoneReferences (p, "Piano", pianoZones, nz, 28, 108, 0, 0);
        addZoneReferences (p, "Harp", harpZones, hz, 28, 108, 1, 1);
        doc.patches.push_back (std::move (p));
    }
    {
        auto p = makePatch ("Grand Piano", 21, 108, 48, -9.0, 0.8, 0.0, 0.45);
        addZoneReferences (p, "Piano", pianoZones, nz, 21, 108, 0, 0);
        doc.patches.push_back (std::move (p));
    }
    {
        auto p = makePatch ("Harp", 21, 108, 48, -8.0, 0.9, 0.0, 0.9);
        addZoneReferences (p, "Harp", harpZones, hz, 21, 108, 0, 0);
        doc.patches.push_back (std::move (p));
    }
    {
        // A monophonic bass under polyphonic keys: a new bass note fades the previous one out
        // quickly and starts past its own pluck, so bass lines bind together.
        auto p = makePatch ("Bass & Keys (mono legato)", 28, 108, 32, -8.0, 0.8, 0.0, 0.4);
        p.legato = Doc::Legato { "SIMPLE", 0.08, 0.03, 0.02 };

        auto bass = keyGroup ("Bass", 28, 47, true);
        bass.gainDb = 1.5;
        p.keyGroups = std::vector<Doc::KeyGroup> { bass, keyGroup ("Keys", 48, 108, false) };

        addZoneReferences (p, "Harp", harpZones, hz, 28, 47, 0, 1);
        addZoneReferences (p, "Piano", pianoZones, nz, 48, 108, 0, 0);
        doc.patches.push_back (std::move (p));
    }
    {
        // One long sample streamed from disk: a ring buffer per voice and then some.
        auto p = makePatch ("Tanpura (streamed)", 24, 84, 16, -8.0, 0.6, 0.01, 1.5);
        p.streaming = Doc::Streaming { 1, 44100, 22050, 11025, 32 };
        p.sounds.push_back (placement ("Tanpura", 24, 84, droneNote));
        doc.patches.push_back (std::move (p));
    }
    {
        // One looped pipe: a note holds as long as its key (where the engine plays loops).
        auto p = makePatch ("Organ (held)", 36, 96, 16, -10.0, 0.3, 0.01, 0.12);
        p.sounds.push_back (placement ("Organ", 36, 96, organNote));
        doc.patches.push_back (std::move (p));
    }

    //== Editor
    doc.ui = layout.uiSection();
    doc.licence = juce::StringArray {
        "Zantor_Perkal demo instrument by Lirmesound.",
        "Every sample is synthesised and every picture drawn by code (zp-make-demo).",
        "Piano: 5 zones x 3 velocity layers x 2 round-robin variations.",
        "Harp: 4 zones x 3 velocity layers x 3 round-robin variations.",
        "Tanpura: one 10-second string, streamed from disk.",
        "Organ: one pipe whose sustain loop holds it while the key is down.",
        "Free to use, change and share, without conditions (CC0)."
    };

    return zp::ConfigWriter::toText (doc);
}
} // namespace

//==============================================================================
DemoInstrument DemoInstrument::create()
{
    DemoInstrument demo;
    const auto layout = EditorLayout::create();
    demo.setupXml = createConfiguration (layout);

    demo.pictures.push_back ({ "background", EditorPictures::toPng (EditorPictures::background (layout)) });
    demo.pictures.push_back ({ "knob", EditorPictures::toPng (EditorPictures::knobStrip (48, 64)) });
    demo.pictures.push_back ({ "knobsmall", EditorPictures::toPng (EditorPictures::knobStrip (28, 64)) });
    demo.pictures.push_back ({ "toggle", EditorPictures::toPng (EditorPictures::toggleStrip (24)) });

    // The same pictures drawn at twice the size, for windows scaled up and dense screens.
    demo.pictures.push_back ({ "background@2x", EditorPictures::toPng (EditorPictures::background (layout, 2)) });
    demo.pictures.push_back ({ "knob@2x", EditorPictures::toPng (EditorPictures::knobStrip (96, 64)) });
    demo.pictures.push_back ({ "knobsmall@2x", EditorPictures::toPng (EditorPictures::knobStrip (56, 64)) });
    demo.pictures.push_back ({ "toggle@2x", EditorPictures::toPng (EditorPictures::toggleStrip (48)) });

    // Low strings ring longer than high ones: each zone's samples last as long as its notes do.
    for (size_t z = 0; z < std::size (pianoZones); ++z)
        for (int layer = 0; layer < velocityLayers; ++layer)
            for (int v = 0; v < pianoVariations; ++v)
                demo.samples.push_back ({ sampleName ("Piano", pianoZones[z].centre, layer, v), rate, 16,
                                          DemoSynth::piano (pianoZones[z].centre, layer, v, rate, 3.0 - 0.4 * (double) z) });

    for (size_t z = 0; z < std::size (harpZones); ++z)
        for (int layer = 0; layer < velocityLayers; ++layer)
            for (int v = 0; v < harpVariations; ++v)
                demo.samples.push_back ({ sampleName ("Harp", harpZones[z].centre, layer, v), rate, 16,
                                          DemoSynth::pluck (harpZones[z].centre, layer, v, rate, 2.4 - 0.4 * (double) z) });

    // Long enough to be streamed (beyond the preload plus two loads) and stored at 24 bits.
    demo.samples.push_back ({ "Tanpura_" + noteName (droneNote), rate, 24, DemoSynth::drone (droneNote, rate, 10.0) });

    // Sustain, not continuous: after the key is let go the pipe dies away on its own recording.
    auto organ = DemoSynth::organ (organNote, rate);
    demo.samples.push_back ({ "Organ_" + noteName (organNote), rate, 16, std::move (organ.frames),
                              zp::BinLoop { organ.loopStart, organ.loopEnd, zp::LoopMode::sustain, 0 } });
    return demo;
}

bool DemoInstrument::writeContainer (const juce::File& file) const
{
    zp::SampleBinWriter writer;
    writer.addEntry ("setup.xml", setupXml);

    for (const auto& p : pictures)
        writer.addEntry (p.name + ".png", p.png);

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];
        writer.addSample (s.name, s.sampleRate, s.bitsPerSample, s.frames);

        if (s.loop)
            writer.addLoop ((int) i, *s.loop);
    }

    return writer.writeTo (file);
}

bool DemoInstrument::writeFolder (const juce::File& folder) const
{
    if (! folder.createDirectory() || ! folder.getChildFile ("setup.xml").replaceWithText (setupXml))
        return false;

    for (const auto& p : pictures)
        if (! folder.getChildFile (p.name + ".png").replaceWithData (p.png.getData(), p.png.getSize()))
            return false;

    const auto audio = folder.getChildFile ("samples");
    juce::XmlElement manifest ("Pack");
    manifest.createNewChildElement ("Setup")->setAttribute ("file", "setup.xml");

    for (const auto& p : pictures)
    {
        auto* e = manifest.createNewChildElement (p.name == "background" ? "Background" : "Picture");
        e->setAttribute ("file", p.name + ".png");

        if (p.name != "background")
            e->setAttribute ("name", p.name);
    }

    if (! audio.createDirectory())
        return false;

    juce::WavAudioFormat wav;

    for (const auto& s : samples)
    {
        const auto file = audio.getChildFile (s.name + ".wav");
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk())
            return false;

        // A WAV loop packs as continuous: the manifest says what else it is.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), s.sampleRate, 1, s.bitsPerSample,
                                                                              zp::BinLoop::toWavMetadata (s.loop), 0));

        if (writer == nullptr)
            return false;

        stream.release();

        bool ok = true;

        if (s.bitsPerSample == 32)
        {
            const float* channels[] = { s.frames.data(), nullptr };
            ok = writer->writeFromFloatArrays (channels, 1, (int) s.frames.size());
        }
        else
        {
            // Quantised exactly as the container stores them (value * 2^(bits-1), rounded) and
            // handed to JUCE left-justified in 32 bits.
            const auto scale = std::ldexp (1.0, s.bitsPerSample - 1);
            const auto justify = std::ldexp (1.0, 32 - s.bitsPerSample);
            std::vector<int> ints (s.frames.size());

            for (size_t i = 0; i < s.frames.size(); ++i)
                ints[i] = (int) (juce::jlimit (-scale, scale - 1.0, std::round (s.frames[i] * scale)) * justify);

            const int* channels[] = { ints.data(), nullptr };
            ok = writer->write (channels, (int) ints.size());
        }

        if (! ok)
            return false;

        auto* e = manifest.createNewChildElement ("Sample");
        e->setAttribute ("file", "samples/" + s.name + ".wav");

        // A WAV loop packs as continuous, without a cross-fade; anything else is said here.
        const auto said = zp::BinLoop::toManifestAttributes (s.loop);

        for (const auto& key : said.getAllKeys())
            e->setAttribute (key, said[key]);
    }

    // The manifest keeps the container's order (a folder alone would pack in file-name order).
    return manifest.writeTo (folder.getChildFile ("pack.xml"));
}
