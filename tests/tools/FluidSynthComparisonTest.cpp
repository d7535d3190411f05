// Imported sound fonts against FluidSynth, the reference player of the sound-font world: the same
// notes rendered through the imported patch (in process, as zp-render does) and through
// `fluidsynth -F` with the same font, reverb and chorus off. Every note must start at the same
// time (1 ms) and sound at the same pitch (2 cents); where the mapping is exact, its level over
// the first second follows FluidSynth's within 3 dB.
//
// FluidSynth's conventions, which the comparison allows for:
// - level: it pans with a constant-power law and scales its output so that, at synth.gain 1 and
//   volume controller 127, a voice sounds 1.92 dB below ours whatever its pan and attenuation
//   (measured on a plain sine font; the import keeps the law's shape and puts the centre at full
//   level);
// - time: every voice waits for its volume envelope's shortest delay, which FluidSynth counts in
//   whole blocks of 64 frames: it starts one block (1.33 ms at 48 kHz) after the note-on.
//
// Pitch is that of the fundamental (the strongest component within 40 cents of the key's
// frequency), as the two players interpolate differently and the upper partials of a real
// instrument move the zero crossings.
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
constexpr double fluidSynthLevelDb = 1.92;
constexpr double fluidSynthDelay = 64.0 / rate;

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
    zp::InstrumentImporter::Options options;
    options.presets.add (preset);
    options.showProgress = false;
    zp::InstrumentImporter::run (font, container, options);

    const auto song = writeSong (temp.getChildFile ("song.mid"), notes, channel, program);

    zp::OfflineRenderer::Options o;
    o.container = container;
    o.midiFile = song;
    o.output = temp.getChildFile ("ours.wav");
    o.sampleRate = rate;
    o.bitsPerSample = 32;
    o.tailSeconds = 2.0;
    o.showProgress = false;
    zp::OfflineRenderer::render (o);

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

/** When a note starts, roughly: the first moment its level, measured over the last millisecond
    of both channels together, reaches a tenth of the highest such level in its first 100 ms. */
double onset (const juce::AudioBuffer<float>& b, double noteStart)
{
    const auto window = (int) (0.001 * rate);
    const auto from = (int) ((noteStart - 0.01) * rate), to = std::min (b.getNumSamples(), (int) ((noteStart + 0.1) * rate));
    std::vector<double> level;
    double sum = 0.0;

    for (int i = from - window; i < to; ++i)
    {
        auto square = [&] (int k) { const auto v = (double) b.getSample (0, k) + b.getSample (b.getNumChannels() - 1, k); return v * v; };
        sum += square (i);

        if (i - window >= from - window)
            sum -= square (i - window);

        if (i >= from)
            level.push_back (std::max (0.0, sum));
    }

    const auto highest = *std::max_element (level.begin(), level.end());

    for (size_t i = 0; i < level.size(); ++i)
        if (level[i] >= 0.01 * highest)   // a tenth in amplitude
            return (from + (int) i) / rate;

    return -1.0;
}

/** How much later FluidSynth's note starts than ours, in seconds. The shift of its first 40 ms
    (both channels) that matches ours best: exact for noisy sounds such as cymbals, whose level
    rises too slowly for a threshold, and unaffected by FluidSynth's default velocity-to-filter
    modulator, which softens the attacks of quieter notes. A periodic wave matches equally well
    one period either way, so among the shifts that match almost as well as the best, the one
    nearest the rough estimate from the levels is taken. */
double startDelay (const juce::AudioBuffer<float>& ours, const juce::AudioBuffer<float>& theirs, double noteStart)
{
    const auto start = (int) ((noteStart - 0.002) * rate), length = (int) (0.04 * rate), range = (int) (0.005 * rate);
    auto mono = [] (const juce::AudioBuffer<float>& b, int i)
    {
        return i >= 0 && i < b.getNumSamples() ? (double) b.getSample (0, i) + b.getSample (b.getNumChannels() - 1, i) : 0.0;
    };

    std::vector<double> score;

    for (int lag = -range; lag <= range; ++lag)
    {
        double sum = 0.0;

        for (int i = start; i < start + length; ++i)
            sum += mono (ours, i) * mono (theirs, i + lag);

        score.push_back (sum);
    }

    const auto best = *std::max_element (score.begin(), score.end());
    const auto rough = (onset (theirs, noteStart) - onset (ours, noteStart)) * rate;
    auto chosen = 0;
    auto distance = 1.0e300;

    for (int k = 1; k + 1 < (int) score.size(); ++k)
    {
        const auto lag = k - range;

        if (score[(size_t) k] >= 0.9 * best && score[(size_t) k] >= score[(size_t) k - 1] && score[(size_t) k] >= score[(size_t) k + 1]
            && std::abs (lag - rough) < distance)
        {
            distance = std::abs (lag - rough);
            chosen = lag;
        }
    }

    return chosen / rate;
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

/** Where the strongest component within 40 cents of f0 lies, in cents from f0, over a stretch of
    both channels together (Hann window; a 2-cent grid refined by a parabola). */
double fundamentalCents (const juce::AudioBuffer<float>& b, double from, double to, double f0)
{
    const auto start = (int) (from * rate), n = (int) ((to - from) * rate);
    std::vector<double> x ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (n - 1));
        x[(size_t) i] = w * (b.getSample (0, start + i) + b.getSample (b.getNumChannels() - 1, start + i));
    }

    auto power = [&] (double cents)
    {
        const auto step = juce::MathConstants<double>::twoPi * f0 * std::pow (2.0, cents / 1200.0) / rate;
        double re = 0.0, im = 0.0;

        for (int i = 0; i < n; ++i)
        {
            re += x[(size_t) i] * std::cos (step * i);
            im += x[(size_t) i] * std::sin (step * i);
        }

        return re * re + im * im;
    };

    std::vector<double> grid;

    for (int c = -40; c <= 40; c += 2)
        grid.push_back (power (c));

    size_t best = 1;

    for (size_t i = 1; i + 1 < grid.size(); ++i)
        if (grid[i] > grid[best])
            best = i;

    const auto a = grid[best - 1], m = grid[best], c = grid[best + 1];
    const auto denominator = a - 2.0 * m + c;
    return -40.0 + 2.0 * (double) best + (denominator != 0.0 ? (a - c) / denominator : 0.0);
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
    double worstCents = 0.0, worstOnset = 0.0;

    for (const auto& n : notes)
    {
        const auto late = startDelay (r.ours, r.theirs, n.start()) - fluidSynthDelay;
        EXPECT_NEAR (late, 0.0, 0.001) << "start of key " << n.key;

        // A stretch inside the first sample's own length, before the two players' loops differ in
        // how they interpolate across the seam.
        const auto f0 = 440.0 * std::pow (2.0, (n.key - 69) / 12.0);
        const auto c1 = fundamentalCents (r.ours, n.start() + 0.05, n.start() + 0.35, f0);
        const auto c2 = fundamentalCents (r.theirs, n.start() + 0.05, n.start() + 0.35, f0);
        EXPECT_NEAR (c1, c2, 2.0) << "pitch of key " << n.key << " (cents from equal temperament)";
        worstCents = std::max (worstCents, std::abs (c1 - c2));
        worstOnset = std::max (worstOnset, std::abs (late));
    }

    std::cout << "[ figures  ] " << notes.size() << " piano notes; largest pitch difference " << juce::String (worstCents, 3)
              << " cents, largest start difference " << juce::String (worstOnset * 1000.0, 3) << " ms" << std::endl;
}

TEST (FluidSynthComparison, LoopedMelodicPresetsHeldBeyondTheirSamplesMatchInLevel)
{
    if (! available())
        GTEST_SKIP() << "needs fluidsynth, timgm6mb-soundfont and avldrums.lv2-soundfont (scripts/bootstrap.sh)";

    // Every zone of these presets loops a sample shorter than the 1.5 s a note is held (the
    // organ's 0.02 to 0.12 s, the piano's 0.26 to 0.62 s), and their zones differ in envelope.
    // The organ holds its level, so the second half of the note is compared too: a loop that
    // stops early shows there. The piano decays in decibels in the font, linearly in level here,
    // which puts up to 5 dB between the two after the first second; that stretch is only reported.
    struct Case { const char* preset; int program; bool holdsItsLevel; };
    const Case cases[] = {
        { "0:19", 19, true },    // church organ
        { "0:0", 0, false },     // piano
    };

    for (const auto& c : cases)
    {
        std::vector<Note> notes;

        for (int key : { 36, 43, 48, 55, 60, 67, 72, 79, 84, 91 })
            notes.push_back ({ key, 127, (int) notes.size() });

        for (int key : { 48, 72 })
            notes.push_back ({ key, 80, (int) notes.size() });

        TempFolder temp;
        const auto r = renderBoth (temp, timGm, c.preset, notes, 1, c.program);
        double worst = 0.0, worstLater = 0.0;

        for (const auto& n : notes)
        {
            auto difference = [&] (double from, double to)
            {
                return levelDb (r.ours, n.start() + from, n.start() + to) - levelDb (r.theirs, n.start() + from, n.start() + to)
                       - fluidSynthLevelDb;
            };

            const auto first = difference (0.0, 1.0), later = difference (1.0, 1.5);
            EXPECT_NEAR (first, 0.0, 3.0) << c.preset << ": level of key " << n.key << " velocity " << n.velocity << " over the first second";

            if (c.holdsItsLevel)
                EXPECT_NEAR (later, 0.0, 3.0) << c.preset << ": level of key " << n.key << " velocity " << n.velocity << " from 1 to 1.5 s";

            worst = std::max (worst, std::abs (first));
            worstLater = std::max (worstLater, std::abs (later));
        }

        std::cout << "[ figures  ] preset " << c.preset << ": " << notes.size() << " notes held past their samples; largest level difference "
                  << juce::String (worst, 2) << " dB over the first second, " << juce::String (worstLater, 2) << " dB from 1 to 1.5 s" << std::endl;
    }
}

TEST (FluidSynthComparison, DrumKitNotesMatchInTimeAndLevel)
{
    if (! available())
        GTEST_SKIP() << "needs fluidsynth, timgm6mb-soundfont and avldrums.lv2-soundfont (scripts/bootstrap.sh)";

    const auto kit = zp::InstrumentImporter::read (drumKits);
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

    double worst = 0.0, worstOnset = 0.0;

    for (const auto& n : notes)
    {
        const auto late = startDelay (r.ours, r.theirs, n.start()) - fluidSynthDelay;
        EXPECT_NEAR (late, 0.0, 0.001) << "start of key " << n.key << " velocity " << n.velocity;
        worstOnset = std::max (worstOnset, std::abs (late));

        const auto difference = levelDb (r.ours, n.start(), n.start() + 1.0) - levelDb (r.theirs, n.start(), n.start() + 1.0) - fluidSynthLevelDb;
        EXPECT_NEAR (difference, 0.0, 3.0) << "level of key " << n.key << " velocity " << n.velocity;
        worst = std::max (worst, std::abs (difference));
    }

    std::cout << "[ figures  ] " << notes.size() << " drum notes; largest level difference " << juce::String (worst, 2)
              << " dB, largest start difference " << juce::String (worstOnset * 1000.0, 3) << " ms" << std::endl;
}
