// The real-DAW step's two ends (scripts/ci.d/70-ardour.sh): writes the short MIDI file that the
// host renders, and checks the host's export of it: each note at its pitch, and exact silence
// from the end of each release to the next note and after the last one.
//   zp_render_check write <file.mid>
//   zp_render_check check <export.wav> <release seconds>

#include "support/AudioAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
struct Note
{
    int key;
    double on, off;
};

// Four notes of the fixture's sine (440 Hz on key 69), with gaps longer than its release.
const Note notes[] = { { 69, 0.25, 0.65 }, { 72, 1.0, 1.4 }, { 76, 1.75, 2.15 }, { 81, 2.5, 2.9 } };
constexpr double endSeconds = 3.5;

int writeMidiFile (const juce::File& file)
{
    constexpr int ticksPerQuarter = 480;   // at the default 120 beats per minute: 960 ticks a second
    juce::MidiMessageSequence track;

    for (const auto& n : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, n.key, (juce::uint8) 100), n.on * 960.0);
        track.addEvent (juce::MidiMessage::noteOff (1, n.key), n.off * 960.0);
    }

    track.addEvent (juce::MidiMessage::endOfTrack(), endSeconds * 960.0);
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out, 0) ? 0 : 1;
}

int check (const juce::File& wav, double releaseSeconds)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));

    if (reader == nullptr)
    {
        std::cout << "cannot read " << wav.getFullPathName() << "\n";
        return 1;
    }

    const auto rate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    auto ok = audio.getNumSamples() >= (int) (endSeconds * rate * 0.99);

    for (size_t i = 0; i < std::size (notes); ++i)
    {
        const auto& n = notes[i];
        const auto expected = 440.0 * std::pow (2.0, (n.key - 69) / 12.0);
        const auto measured = AudioAnalysis::estimateFrequency (audio, 0, n.on + 0.05, n.off - 0.02, rate);
        const auto level = AudioAnalysis::rms (audio, 0, n.on + 0.05, n.off - 0.02, rate);

        // From the end of the release (and a margin for the host's block timing) to the next note.
        const auto quietFrom = n.off + releaseSeconds + 0.05;
        const auto quietTo = i + 1 < std::size (notes) ? notes[i + 1].on : audio.getNumSamples() / rate;
        auto after = 0.0f;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            after = std::max (after, AudioAnalysis::peak (audio, ch, quietFrom, quietTo, rate));

        const auto noteOk = std::abs (measured - expected) < expected * 0.005 && level > 0.05f && after == 0.0f;
        ok = ok && noteOk;
        std::cout << "  key " << n.key << ": " << juce::String (measured, 2) << " Hz (expected "
                  << juce::String (expected, 2) << "), rms " << juce::String (level, 3)
                  << ", peak after the release " << after << (noteOk ? "" : "  <-- wrong") << "\n";
    }

    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");

    if (mode == "write" && argc == 3)
        return writeMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    if (mode == "check" && argc == 4)
        return check (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]), juce::String (argv[3]).getDoubleValue());

    std::cerr << "usage: zp_render_check write <file.mid> | check <export.wav> <release seconds>\n";
    return 2;
}
