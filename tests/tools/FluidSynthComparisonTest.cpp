// Imported sound fonts against FluidSynth, the reference player of the sound-font world: the same
// notes rendered through the imported patch (in process, as zp-render does) and through
// `fluidsynth -F` with the same font, reverb and chorus off. Every note must start at the same
// time (1 ms) and sound at the same pitch (2 cents); where the mapping is exact, its level over
// the first second follows FluidSynth's within 3 dB.
//
// Level convention: FluidSynth pans with a constant-power law that leaves a centred voice at
// -3 dB on each side; the import scales pans so the centre is at full level. Our output is
// therefore FluidSynth's (at synth.gain 1, volume controller 127) plus 3.01 dB on every note.
//
// Needs the packages fluidsynth, timgm6mb-soundfont and avldrums.lv2-soundfont (scripts/bootstrap.sh).

#include "lib/OfflineRenderer.h"
#include "lib/import/InstrumentImporter.h"

#include "support/AudioAnalysis.h"
#include "support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;            // 750 FluidSynth blocks of 64 frames a second: notes on whole
constexpr double spacing = 2.0;             // seconds start on block boundaries in both players
constexpr double panLawDb = 3.0103;

const juce::File fluidsynth ("/usr/bin/fluidsynth");
const juce::File timGm ("/usr/share/sounds/sf2/TimGM6mb.sf2");
const juce::File drumKits ("/usr/share/sounds/sf2/Red_Zeppelin_4_LV2.sf2");

struct Note
{
    int key, velocity;
    double start() const noexcept { return 1.0 + index * spacing; }
    int index;
};

/** One note every two seconds, each held 1.5 s; volume controller 127 on the channel first. */
juce::File writeSong (const juce::File& file, const std::vector<Note>& notes, int channel, int program)
{
    juce::MidiMessageSequence track;
    const auto ticksPerSecond = 960.0;   // 480 per quarter at 120 bpm
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::controllerEvent (channel, 7, 127), 0);
    track.addEvent (juce::MidiMessage::programChange (channel, program), 0);

    for (const auto& n : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (channel, n.key, (juce::uint8) n.velocity), n.start() * ticksPerSecond);
        track.addEvent (juce::MidiMessage::noteOff (channel, n.key), (n.start() + 1.5) * ticksPerSecond);
    }

    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (midi.writeTo (out, 1));
    return file;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> buffer;

    if (reader == nullptr)
    {
        ADD_FAILURE() << file.getFullPathName() << " cannot be read";
        return buffer;
    }

    EXPECT_EQ (reader->sampleRate, rate);
    buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

struct Renders
{
    juce::AudioBuffer<float> ours, theirs;
};

Renders renderBoth (const TempFolder& temp, const juce::File& font, const juce::String& preset,
                    const std::vector<Note>& notes, int channel, int program)
{
    const auto container = temp.getChildFile ("imported.bin");
    InstrumentImporter::Options options;
    options.presets.add (preset);
    options.showProgress = false;
    InstrumentImporter::run (font, container, options);

    const auto song = writeSong (temp.getChildFile ("song.mid"), notes, channel, program);

    OfflineRenderer::Options o;
    o.container = container;
    o.midiFile = song;
    o.output = temp.getChildFile ("ours.wav");
    o.sampleRate = rate;
    o.bitsPerSample = 32;
    o.tailSeconds = 2.0;
    o.showProgress = false;
    OfflineRenderer::render (o);

    const auto theirs = temp.getChildFile ("theirs.wav");
    juce::ChildProcess fs;
    const juce::StringArray command { fluidsynth.getFullPathName(), "-n", "-i", "-q", "-R", "0", "-C", "0", "-g", "1",
                                      "-r", "48000", "-o", "synth.cpu-cores=1", "-o", "audio.file.format=float",
                                      "-F", theirs.getFullPathName(), font.getFullPathName(), song.getFullPathName() };
    EXPECT_TRUE (fs.start (command));
    const auto output = fs.readAllProcessOutput();
    EXPECT_EQ (fs.getExitCode(), 0u) << output;

    return { readWav (o.output), readWav (theirs) };
}

/** The first moment both channels together pass a tenth of the note's peak, from its start. */
double onset (const juce::AudioBuffer<float>& b, double from)
{
    const auto start = (int) (from * rate) - 480, end = std::min (b.getNumSamples(), (int) ((from + 0.3) * rate));
    float peak = 0.0f;

    for (int i = start; i < end; ++i)
        for (int c = 0; c < b.getNumChannels(); ++c)
            peak = std::max (peak, std::abs (b.getSample (c, i)));

    for (int i = start; i < end; ++i)
        for (int c = 0; c < b.getNumChannels(); ++c)
            if (std::abs (b.getSample (c, i)) >= 0.1f * peak)
                return i / rate;

    return -1.0;
}

/** Level of both channels together over a stretch, dB. */
double levelDb (const juce::AudioBuffer<float>& b, double from, double to)
{
    double energy = 0.0;

    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        const auto r = AudioAnalysis::rms (b, c, from, to, rate);
        energy += (double) r * r;
    }

    return 10.0 * std::log10 (energy + 1.0e-20);
}

bool available()
{
    return fluidsynth.existsAsFile() && timGm.existsAsFile() && drumKits.existsAsFile();
}
} // namespace

TEST (FluidSynthComparison, MelodicPresetNotesStartTogetherAtTheSamePitch)
{
    if (! available())
        GTEST_SKIP() << "needs fluidsynth, timgm6mb-soundfont and avldrums.lv2-soundfont (scripts/bootstrap.sh)";

    // General MIDI program 0, the piano, over four octaves and two velocities.
    std::vector<Note> notes;

    for (int key : { 36, 48, 57, 60, 64, 69, 72, 84 })
        notes.push_back ({ key, 127, (int) notes.size() });

    notes.push_back ({ 60, 80, (int) notes.size() });

    TempFolder temp;
    const auto r = renderBoth (temp, timGm, "0:0", notes, 1, 0);

    for (const auto& n : notes)
    {
        const auto ours = onset (r.ours, n.start()), theirs = onset (r.theirs, n.start());
        EXPECT_NEAR (ours, theirs, 0.001) << "onset of key " << n.key;

        // A stretch inside the first sample's own length (the preset loops; loops are not kept yet).
        const auto f1 = AudioAnalysis::estimateFrequency (r.ours, 0, n.start() + 0.05, n.start() + 0.25, rate);
        const auto f2 = AudioAnalysis::estimateFrequency (r.theirs, 0, n.start() + 0.05, n.start() + 0.25, rate);
        ASSERT_GT (f1, 0.0);
        ASSERT_GT (f2, 0.0);
        EXPECT_NEAR (1200.0 * std::log2 (f1 / f2), 0.0, 2.0) << "pitch of key " << n.key << ": " << f1 << " Hz against " << f2;
    }

    // Levels of the looped melodic preset: pending the loops (its notes end with their samples
    // here, FluidSynth loops them), so only reported.
    for (const auto& n : notes)
        std::cout << "[ level    ] key " << n.key << " velocity " << n.velocity << ": "
                  << juce::String (levelDb (r.ours, n.start(), n.start() + 0.2) - levelDb (r.theirs, n.start(), n.start() + 0.2) - panLawDb, 2)
                  << " dB against FluidSynth over the first 0.2 s (pan law removed)" << std::endl;
}

TEST (FluidSynthComparison, DrumKitNotesMatchInTimeAndLevel)
{
    if (! available())
        GTEST_SKIP() << "needs fluidsynth, timgm6mb-soundfont and avldrums.lv2-soundfont (scripts/bootstrap.sh)";

    const auto kit = InstrumentImporter::read (drumKits);
    ASSERT_FALSE (kit.presets.empty());
    const auto& preset = kit.presets[0];

    // Every key the kit plays, at full and at medium velocity.
    std::set<int> keys;

    for (const auto& region : preset.regions)
        for (int k = region.loKey; k <= region.hiKey; ++k)
            keys.insert (k);

    std::vector<Note> notes;

    for (int key : keys)
        for (int velocity : { 127, 90 })
            notes.push_back ({ key, velocity, (int) notes.size() });

    ASSERT_GE (notes.size(), 20u);

    // The kit on the drum channel when it is a percussion bank, else on channel 1.
    const auto channel = preset.bank == 128 ? 10 : 1;
    TempFolder temp;
    const auto r = renderBoth (temp, drumKits, juce::String (preset.bank) + ":" + juce::String (preset.program), notes,
                               channel, preset.program);

    double worst = 0.0;

    for (const auto& n : notes)
    {
        const auto ours = onset (r.ours, n.start()), theirs = onset (r.theirs, n.start());
        EXPECT_NEAR (ours, theirs, 0.001) << "onset of key " << n.key << " velocity " << n.velocity;

        const auto difference = levelDb (r.ours, n.start(), n.start() + 1.0) - levelDb (r.theirs, n.start(), n.start() + 1.0) - panLawDb;
        EXPECT_NEAR (difference, 0.0, 3.0) << "level of key " << n.key << " velocity " << n.velocity;
        worst = std::max (worst, std::abs (difference));
    }

    std::cout << "[ figures  ] " << notes.size() << " drum notes; largest level difference " << juce::String (worst, 2) << " dB" << std::endl;
}
