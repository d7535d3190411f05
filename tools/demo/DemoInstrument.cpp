/*
 * Builds a whole demo instrument in memory and writes it out either as one container or as a
 * folder with a manifest. create() takes a single layout for both the configuration XML and the
 * background picture, then synthesises the samples; the two write methods only read what it filled
 * in. The configuration and the samples are produced separately and are tied together by name
 * alone, which is why both go through the same zone tables and naming helpers. The order of the
 * samples matters as well: loops are attached by index, and the manifest repeats that order.
 */
#include "DemoInstrument.h"

#include "DemoLayout.h"
#include "DemoPictures.h"
#include "DemoSynth.h"

#include "samplebin/SampleBinWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using zp::BinLoop;
using zp::LoopMode;
using zp::SampleBinWriter;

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
void addSoundDefinitions (juce::XmlElement& sounds, const char* prefix, const Zone* zones, int numZones, int variations)
{
    // One Sound per zone holds one SoundElement per velocity layer, and that lists its round-robin
    // variations as Sample children: for the harp, 4 sounds with 3 elements of 3 samples each. No
    // key range is written here, since each patch sets its own in addZoneReferences().
    for (int z = 0; z < numZones; ++z)
    {
        // The parent element owns the child it creates, so the raw pointers here and in the
        // functions below must not be deleted.
        auto* sound = sounds.createNewChildElement ("Sound");
        sound->setAttribute ("name", soundName (prefix, zones[z].centre));
        sound->setAttribute ("xFade", 1);
        sound->setAttribute ("velLayers", velocityLayers);

        for (int layer = 0; layer < velocityLayers; ++layer)
        {
            auto* element = sound->createNewChildElement ("SoundElement");
            element->setAttribute ("roundRobinType", "CYCLE");

            for (int v = 0; v < variations; ++v)
                element->createNewChildElement ("Sample")->setAttribute ("name", sampleName (prefix, zones[z].centre, layer, v));
        }
    }
}

/** References to a zoned sound's zones, each clipped to [from, to]. */
void addZoneReferences (juce::XmlElement& sounds, const char* prefix, const Zone* zones, int numZones,
                        int from, int to, int soundSet, int layer)
{
    for (int z = 0; z < numZones; ++z)
    {
        // Intersects the zone with the wanted range, and an empty intersection is skipped. For
        // keys 48 to 108, piano zone 21..38 gives lo 48 > hi 38 and is left out, while zone 39..50
        // becomes 48..50. The centre note stays 45 although it now lies outside the range, because
        // it tells the pitch of the recording.
        const auto lo = juce::jmax (from, zones[z].from), hi = juce::jmin (to, zones[z].to);

        if (lo > hi)
            continue;

        auto* ref = sounds.createNewChildElement ("Sound");
        ref->setAttribute ("name", soundName (prefix, zones[z].centre));
        ref->setAttribute ("noteRangeFrom", lo);
        ref->setAttribute ("noteRangeTo", hi);
        ref->setAttribute ("centerNote", zones[z].centre);
        ref->setAttribute ("soundSet", soundSet);
        ref->setAttribute ("layer", layer);
    }
}

// Writes the parts that all patches have in common. The returned element already belongs to
// `patches`; the caller uses it to append the patch's own sections, such as its sound references.
juce::XmlElement* addPatch (juce::XmlElement& patches, const char* name, int from, int to, int voices, double gainDb,
                            double veloSens, double attack, double release)
{
    auto* patch = patches.createNewChildElement ("Patch");
    patch->setAttribute ("name", name);
    patch->setAttribute ("rangeFromKey", from);
    patch->setAttribute ("rangeToKey", to);

    auto* setup = patch->createNewChildElement ("Setup");
    setup->setAttribute ("numVoices", voices);
    setup->setAttribute ("gainDb", gainDb);
    setup->setAttribute ("veloSens", veloSens);

    auto* wheel = patch->createNewChildElement ("Pitchwheel");
    wheel->setAttribute ("mode", "CONTINUOUS");
    wheel->setAttribute ("rangeSt", 2);

    auto* envelope = patch->createNewChildElement ("AHDSREnvelope");
    envelope->setAttribute ("attackTime", attack);
    envelope->setAttribute ("sustainDb", 0);
    envelope->setAttribute ("releaseTime", release);
    return patch;
}

// The Sounds element under the root defines each sound once, while the one inside a patch only
// refers to sounds by name. That is how the piano and the harp each serve three patches without a
// second set of samples.
std::string createConfiguration (const DemoLayout& layout)
{
    juce::XmlElement root ("Instrument");

    //== Sounds
    auto* sounds = root.createNewChildElement ("Sounds");
    addSoundDefinitions (*sounds, "Piano", pianoZones, (int) std::size (pianoZones), pianoVariations);
    addSoundDefinitions (*sounds, "Harp", harpZones, (int) std::size (harpZones), harpVariations);

    auto* drone = sounds->createNewChildElement ("Sound");
    drone->setAttribute ("name", "Tanpura");
    auto* droneElement = drone->createNewChildElement ("SoundElement");
    droneElement->setAttribute ("velocityRangeFrom", 0);
    droneElement->setAttribute ("velocityRangeTo", 1);
    droneElement->setAttribute ("xFadeVelocityTo", 1);
    // A sound with a single recording names it in an attribute instead of listing Sample children.
    // create() puts the same name together on its own, without sampleName(), so the two
    // expressions have to stay alike; the organ below works the same way.
    droneElement->setAttribute ("sample", "Tanpura_" + noteName (droneNote));

    auto* organ = sounds->createNewChildElement ("Sound");
    organ->setAttribute ("name", "Organ");
    auto* organElement = organ->createNewChildElement ("SoundElement");
    organElement->setAttribute ("velocityRangeFrom", 0);
    organElement->setAttribute ("velocityRangeTo", 1);
    organElement->setAttribute ("xFadeVelocityTo", 1);
    organElement->setAttribute ("sample", "Organ_" + noteName (organNote));

    // Its sustain loop travels with the sample, in the container's loops entry.

    //== Patches
    auto* patches = root.createNewChildElement ("Patches");
    const auto nz = (int) std::size (pianoZones), hz = (int) std::size (harpZones);

    {
        // Two sound sets on one keyboard, chosen by the keys C1 (piano) and C#1 (harp).
        auto* p = addPatch (*patches, "Piano & Harp", 28, 108, 48, -10.0, 0.8, 0.0, 0.5);
        auto* layers = p->createNewChildElement ("Layers");
        auto* l1 = layers->createNewChildElement ("Layer");
        l1->setAttribute ("nr", 1);
        l1->setAttribute ("gainDb", -1.0);

        auto* switches = p->createNewChildElement ("Keyswitches");
        // The two switch keys lie below the patch's playing range, which starts at 28, so choosing
        // a sound set does not collide with a playable key.
        switches->setAttribute ("rangeFromKey", 24);
        switches->setAttribute ("rangeToKey", 25);
        const char* names[] = { "Piano", "Harp" };

        for (int i = 0; i < 2; ++i)
        {
            auto* k = switches->createNewChildElement ("Keyswitch");
            k->setAttribute ("type", "SOUNDSET");
            k->setAttribute ("name", names[i]);
            // Counted from rangeFromKey: 0 and 1 stand for notes 24 and 25. The parameter next to
            // it is the soundSet number used in the references below, 0 for the piano and 1 for
            // the harp.
            k->setAttribute ("key", i);
            k->setAttribute ("parameter", i);
            k->setAttribute ("permanent", 1);
        }

        auto* refs = p->createNewChildElement ("Sounds");
        // Both instruments cover all of 28 to 108, so on any key only the soundSet number tells
        // them apart. Each also gets a layer of its own.
        addZoneReferences (*refs, "Piano", pianoZones, nz, 28, 108, 0, 0);
        addZoneReferences (*refs, "Harp", harpZones, hz, 28, 108, 1, 1);
    }
    {
        auto* p = addPatch (*patches, "Grand Piano", 21, 108, 48, -9.0, 0.8, 0.0, 0.45);
        addZoneReferences (*p->createNewChildElement ("Sounds"), "Piano", pianoZones, nz, 21, 108, 0, 0);
    }
    {
        auto* p = addPatch (*patches, "Harp", 21, 108, 48, -8.0, 0.9, 0.0, 0.9);
        addZoneReferences (*p->createNewChildElement ("Sounds"), "Harp", harpZones, hz, 21, 108, 0, 0);
    }
    {
        // A monophonic bass under polyphonic keys: a new bass note fades the previous one out
        // quickly and starts past its own pluck, so bass lines bind together.
        auto* p = addPatch (*patches, "Bass & Keys (mono legato)", 28, 108, 32, -8.0, 0.8, 0.0, 0.4);
        auto* legato = p->createNewChildElement ("Legato");
        legato->setAttribute ("mode", "SIMPLE");
        legato->setAttribute ("releaseTime", 0.08);
        legato->setAttribute ("offsetTime", 0.03);
        legato->setAttribute ("attackTime", 0.02);

        auto* groups = p->createNewChildElement ("KeyGroups");
        auto* bass = groups->createNewChildElement ("KeyGroup");
        bass->setAttribute ("name", "Bass");
        // The two groups meet at 47 and 48 and together fill the patch's range of 28 to 108. The
        // references below are cut at the same border, so the mono group holds only harp and the
        // other only piano; moving the split means changing both places.
        bass->setAttribute ("rangeFromKey", 28);
        bass->setAttribute ("rangeToKey", 47);
        bass->setAttribute ("mono", 1);
        bass->setAttribute ("gainDb", 1.5);
        auto* keys = groups->createNewChildElement ("KeyGroup");
        keys->setAttribute ("name", "Keys");
        keys->setAttribute ("rangeFromKey", 48);
        keys->setAttribute ("rangeToKey", 108);
        keys->setAttribute ("mono", 0);

        auto* refs = p->createNewChildElement ("Sounds");
        addZoneReferences (*refs, "Harp", harpZones, hz, 28, 47, 0, 1);
        addZoneReferences (*refs, "Piano", pianoZones, nz, 48, 108, 0, 0);
    }
    {
        // One long sample streamed from disk: a ring buffer per voice and then some.
        auto* p = addPatch (*patches, "Tanpura (streamed)", 24, 84, 16, -8.0, 0.6, 0.01, 1.5);
        auto* dfd = p->createNewChildElement ("Dfd");
        dfd->setAttribute ("dfd", 1);
        // At 44100 Hz these are one second preloaded, half a second per load and a quarter of a
        // second as the threshold. The sample has to be longer than 44100 + 2 * 22050 = 88200
        // frames to be streamed, which the 10-second string, about 441000 frames, clearly is.
        dfd->setAttribute ("preloadFrames", 44100);
        dfd->setAttribute ("loadFrames", 22050);
        dfd->setAttribute ("loadAtFramesLeft", 11025);
        // Twice the patch's 16 voices, so raise it along with them.
        dfd->setAttribute ("numRingBuffers", 32);

        auto* ref = p->createNewChildElement ("Sounds")->createNewChildElement ("Sound");
        ref->setAttribute ("name", "Tanpura");
        ref->setAttribute ("noteRangeFrom", 24);
        ref->setAttribute ("noteRangeTo", 84);
        ref->setAttribute ("centerNote", droneNote);
    }
    {
        // One looped pipe: a note holds as long as its key (where the engine plays loops).
        auto* p = addPatch (*patches, "Organ (held)", 36, 96, 16, -10.0, 0.3, 0.01, 0.12);
        auto* ref = p->createNewChildElement ("Sounds")->createNewChildElement ("Sound");
        ref->setAttribute ("name", "Organ");
        ref->setAttribute ("noteRangeFrom", 36);
        ref->setAttribute ("noteRangeTo", 96);
        // The one recording serves the whole range, from an octave below its own pitch (48 - 12 =
        // 36) to four octaves above (48 + 48 = 96).
        ref->setAttribute ("centerNote", organNote);
    }

    //== Editor
    layout.writeUiSection (root);

    auto* licence = root.createNewChildElement ("Infos")->createNewChildElement ("Licence");
    const char* lines[] = {
        "Zantor_Perkal demo instrument by Lirmesound.",
        "Every sample is synthesised and every picture drawn by code (zp-make-demo).",
        "Piano: 5 zones x 3 velocity layers x 2 round-robin variations.",
        "Harp: 4 zones x 3 velocity layers x 3 round-robin variations.",
        "Tanpura: one 10-second string, streamed from disk.",
        "Organ: one pipe whose sustain loop holds it while the key is down.",
        "Free to use, change and share, without conditions (CC0)."
    };

    for (auto* line : lines)
        licence->createNewChildElement ("Line")->addTextElement (line);

    // Leaves out the XML declaration, so the text starts directly with the Instrument element.
    return root.toString (juce::XmlElement::TextFormat().withoutHeader()).toStdString();
}
} // namespace

//==============================================================================
DemoInstrument DemoInstrument::create()
{
    DemoInstrument demo;
    // One layout feeds the XML and both background pictures, which keeps the controls on top of
    // the panels painted for them.
    const auto layout = DemoLayout::create();
    demo.setupXml = createConfiguration (layout);

    demo.pictures.push_back ({ "background", DemoPictures::toPng (DemoPictures::background (layout)) });
    // The names and the sizes 48, 28 and 24 are the ones addLookAndFeel() in DemoLayout.cpp writes
    // into the configuration, so a change on one side needs the same change on the other.
    demo.pictures.push_back ({ "knob", DemoPictures::toPng (DemoPictures::knobStrip (48, 64)) });
    demo.pictures.push_back ({ "knobsmall", DemoPictures::toPng (DemoPictures::knobStrip (28, 64)) });
    demo.pictures.push_back ({ "toggle", DemoPictures::toPng (DemoPictures::toggleStrip (24)) });

    // The same pictures drawn at twice the size, for windows scaled up and dense screens.
    demo.pictures.push_back ({ "background@2x", DemoPictures::toPng (DemoPictures::background (layout, 2)) });
    // Only the size doubles (48 to 96, 28 to 56, 24 to 48); the second argument stays at 64, as
    // for the plain strips.
    demo.pictures.push_back ({ "knob@2x", DemoPictures::toPng (DemoPictures::knobStrip (96, 64)) });
    demo.pictures.push_back ({ "knobsmall@2x", DemoPictures::toPng (DemoPictures::knobStrip (56, 64)) });
    demo.pictures.push_back ({ "toggle@2x", DemoPictures::toPng (DemoPictures::toggleStrip (48)) });

    // Low strings ring longer than high ones: each zone's samples last as long as its notes do.
    for (size_t z = 0; z < std::size (pianoZones); ++z)
        for (int layer = 0; layer < velocityLayers; ++layer)
            for (int v = 0; v < pianoVariations; ++v)
                demo.samples.push_back ({ sampleName ("Piano", pianoZones[z].centre, layer, v), rate, 16,
                                          DemoSynth::piano (pianoZones[z].centre, layer, v, rate, 3.0 - 0.4 * (double) z) });

    // The piano zones last 3.0, 2.6, 2.2, 1.8 and 1.4 seconds, the harp zones 2.4, 2.0, 1.6 and
    // 1.2. The length follows the zone's index rather than its pitch, so the tables must stay in
    // rising order, and a seventh harp zone would come out at 0 seconds.
    for (size_t z = 0; z < std::size (harpZones); ++z)
        for (int layer = 0; layer < velocityLayers; ++layer)
            for (int v = 0; v < harpVariations; ++v)
                demo.samples.push_back ({ sampleName ("Harp", harpZones[z].centre, layer, v), rate, 16,
                                          DemoSynth::pluck (harpZones[z].centre, layer, v, rate, 2.4 - 0.4 * (double) z) });

    // Long enough to be streamed (beyond the preload plus two loads) and stored at 24 bits.
    demo.samples.push_back ({ "Tanpura_" + noteName (droneNote), rate, 24, DemoSynth::drone (droneNote, rate, 10.0) });

    // Sustain, not continuous: after the key is let go the pipe dies away on its own recording.
    auto organ = DemoSynth::organ (organNote, rate);
    // Only the frames are moved out of `organ`; its loop points are plain values and can still be
    // read afterwards.
    demo.samples.push_back ({ "Organ_" + noteName (organNote), rate, 16, std::move (organ.frames),
                              BinLoop { organ.loopStart, organ.loopEnd, LoopMode::sustain, 0 } });
    return demo;
}

bool DemoInstrument::writeContainer (const juce::File& file) const
{
    SampleBinWriter writer;
    writer.addEntry ("setup.xml", setupXml);

    for (const auto& p : pictures)
        writer.addEntry (p.name + ".png", p.png);

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];
        writer.addSample (s.name, s.sampleRate, s.bitsPerSample, s.frames);

        // The loop is tied to its sample by position, so samples have to be added in the order of
        // the vector, without skipping one.
        if (s.loop)
            writer.addLoop ((int) i, *s.loop);
    }

    return writer.writeTo (file);
}

bool DemoInstrument::writeFolder (const juce::File& folder) const
{
    // createDirectory() also succeeds for a folder that is already there, so a second run
    // overwrites its files. Any failure returns at once and leaves what was written so far in
    // place.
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
        // The background is recognised by its element alone and gets no name, while every other
        // picture carries the name by which the configuration refers to it.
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
        // A juce::FileOutputStream opens an existing file at its end, so without this a second run
        // would append to the old WAV instead of replacing it.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk())
            return false;

        // A WAV loop packs as continuous: the manifest says what else it is.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), s.sampleRate, 1, s.bitsPerSample,
                                                                              BinLoop::toWavMetadata (s.loop), 0));

        if (writer == nullptr)
            return false;

        // From here the writer owns the stream and deletes it with itself. Released any earlier,
        // the stream would leak when no writer could be made, because it then stays with the
        // caller.
        stream.release();

        bool ok = true;

        if (s.bitsPerSample == 32)
        {
            const float* channels[] = { s.frames.data(), nullptr };
            // JUCE's WAV writer stores 32-bit samples as floats, so they go through without
            // quantising.
            ok = writer->writeFromFloatArrays (channels, 1, (int) s.frames.size());
        }
        else
        {
            // Quantised exactly as the container stores them (value * 2^(bits-1), rounded) and
            // handed to JUCE left-justified in 32 bits.
            const auto scale = std::ldexp (1.0, s.bitsPerSample - 1);
            // At 16 bits scale is 32768 and justify 65536. A sample of 0.5 becomes 16384 * 65536 =
            // 1073741824, while 1.0 rounds to 32768 and is limited to 32767, since the positive
            // side has one step less. The limit also keeps the product within an int: -32768 *
            // 65536 is exactly its lowest value.
            const auto justify = std::ldexp (1.0, 32 - s.bitsPerSample);
            std::vector<int> ints (s.frames.size());

            for (size_t i = 0; i < s.frames.size(); ++i)
                ints[i] = (int) (juce::jlimit (-scale, scale - 1.0, std::round (s.frames[i] * scale)) * justify);

            // write() takes no channel count and relies on the closing null pointer to end the
            // list.
            const int* channels[] = { ints.data(), nullptr };
            ok = writer->write (channels, (int) ints.size());
        }

        if (! ok)
            return false;

        auto* e = manifest.createNewChildElement ("Sample");
        e->setAttribute ("file", "samples/" + s.name + ".wav");

        // A WAV loop packs as continuous, without a cross-fade; anything else is said here.
        const auto said = BinLoop::toManifestAttributes (s.loop);

        for (const auto& key : said.getAllKeys())
            e->setAttribute (key, said[key]);
    }

    // The manifest keeps the container's order (a folder alone would pack in file-name order).
    return manifest.writeTo (folder.getChildFile ("pack.xml"));
}
