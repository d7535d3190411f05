/*
 * Builds two MIDI files in memory and saves a given one to disk. Both builders work alike: they
 * pass notes in beats to a Track, which stores them in ticks, then close each track with an
 * end-of-track event and add it to the file. The first builder writes sixteen bars that alternate
 * between piano and harp by key switches, the second large blocks of almost simultaneous notes
 * struck again and again.
 */
#include "DemoPiece.h"

#include <cmath>

namespace zp
{

namespace
{
constexpr int ppq = 960;

struct Track
{
    juce::MidiMessageSequence seq;

    void note (double beat, double lengthBeats, int key, int velocity, int channel = 1)
    {
        // The note off falls one tick before the written end, so a key repeated at once is
        // released before it is struck again: beat 0.5 with length 0.5 gives on 480 and off 959,
        // and the next note starts at 960.
        const auto on = std::round (beat * ppq), off = std::round ((beat + lengthBeats) * ppq) - 1;
        // In MIDI a note on with velocity 0 counts as a note off, hence the lower limit. The upper
        // one is reached: bar 12 asks for 118 + 16 = 134 and gets 127.
        seq.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) juce::jlimit (1, 127, velocity)), on);
        seq.addEvent (juce::MidiMessage::noteOff (channel, key), off);
    }

    void meta (double beat, juce::MidiMessage m)
    {
        m.setTimeStamp (std::round (beat * ppq));
        seq.addEvent (m);
    }
};

// Chords as four notes from low to high, and the tones a harp arpeggio runs through.
struct Chord
{
    // The root must come first: the later bars hold bass[0], or the key an octave below it.
    int bass[4];
    int arpeggio[8];
    // The top note must come last, as bars 9-12 derive their tune from block[2].
    int block[3];
};

const Chord am { { 45, 52, 57, 60 }, { 57, 60, 64, 69, 72, 76, 81, 84 }, { 69, 72, 76 } };
const Chord f  { { 41, 48, 53, 57 }, { 53, 57, 60, 65, 69, 72, 77, 81 }, { 69, 72, 77 } };
const Chord c  { { 48, 55, 60, 64 }, { 55, 60, 64, 67, 72, 76, 79, 84 }, { 67, 72, 76 } };
const Chord g  { { 43, 50, 55, 59 }, { 55, 59, 62, 67, 71, 74, 79, 83 }, { 67, 71, 74 } };
const Chord e7 { { 40, 47, 50, 56 }, { 52, 56, 59, 62, 68, 71, 74, 80 }, { 68, 71, 74 } };

// These match the key switches of the "Piano & Harp" patch and lie below its lowest playing key,
// 28. Each is struck an eighth of a beat before its section, so the sound set is chosen before the
// downbeat.
constexpr int pianoSwitch = 24, harpSwitch = 25;
} // namespace

juce::MidiFile DemoPiece::createPiece()
{
    Track tempo, right, left;

    tempo.meta (0, juce::MidiMessage::textMetaEvent (3, "Zantor_Perkal demo"));
    tempo.meta (0, juce::MidiMessage::timeSignatureMetaEvent (4, 4));
    tempo.meta (0, juce::MidiMessage::tempoMetaEvent (625000));          // 96 bpm
    right.meta (0, juce::MidiMessage::textMetaEvent (3, "Right hand"));
    left.meta (0, juce::MidiMessage::textMetaEvent (3, "Left hand"));

    // Bars 1-4 take the first half; bars 5-8 and 9-12 both take the second, which ends on e7
    // instead of g.
    const Chord* progression[] = { &am, &f, &c, &g, &am, &f, &c, &e7 };

    // Bars 1-4, piano: a melody over broken chords.
    const int pattern[] = { 0, 1, 2, 3, 2, 1, 2, 1 };

    for (int bar = 0; bar < 4; ++bar)
        for (int i = 0; i < 8; ++i)
            left.note (bar * 4 + i * 0.5, 0.5, progression[bar]->bass[pattern[i]], 58 + (i % 4 == 0 ? 14 : 0) + bar * 2);

    const double melody[][3] = {   // beat, length, key
        { 0, 1, 76 }, { 1, 0.5, 72 }, { 1.5, 0.5, 74 }, { 2, 1, 76 }, { 3, 1, 69 },
        { 4, 1.5, 77 }, { 5.5, 0.5, 76 }, { 6, 2, 72 },
        { 8, 1, 67 }, { 9, 0.5, 72 }, { 9.5, 0.5, 74 }, { 10, 1, 76 }, { 11, 1, 79 },
        { 12, 3, 74 }, { 15, 1, 71 }
    };

    for (const auto& m : melody)
        right.note (m[0], m[1], (int) m[2], 76 + (int) (10.0 * std::sin (m[0] * 0.7)));

    // Bars 5-8, harp: arpeggios up and down, swelling through the velocity layers.
    left.note (16 - 0.125, 0.0625, harpSwitch, 100);

    for (int bar = 4; bar < 8; ++bar)
    {
        const auto* chord = progression[bar];
        // The root goes down an octave only if it stays within the patch's range, which starts at
        // 28: e7 gives 40 - 12 = 28, just inside.
        left.note (bar * 4, 4, chord->bass[0] - 12 >= 28 ? chord->bass[0] - 12 : chord->bass[0], 84);

        for (int i = 0; i < 16; ++i)
        {
            // Runs 0 to 7 and back to 0, striking the top tone twice.
            const auto step = i < 8 ? i : 15 - i;
            right.note (bar * 4 + i * 0.25, 0.75, chord->arpeggio[step], 50 + (int) (40.0 * std::sin (i / 15.0 * 3.14159)) + (bar - 4) * 4);
        }
    }

    // Bars 9-12, piano: block chords with the tune on top, a crescendo through all three layers.
    left.note (32 - 0.125, 0.0625, pianoSwitch, 100);

    for (int bar = 8; bar < 12; ++bar)
    {
        const auto* chord = progression[bar - 4];
        // Gives 40, 66, 92 and 118 over the four bars.
        const auto velocity = 40 + (bar - 8) * 26;
        left.note (bar * 4, 4, chord->bass[0] - 12 >= 28 ? chord->bass[0] - 12 : chord->bass[0], velocity);
        left.note (bar * 4, 4, chord->bass[0], velocity);

        for (int half = 0; half < 2; ++half)
            for (auto k : chord->block)
                right.note (bar * 4 + half * 2, 2, k, velocity + half * 8);

        // The tune rises 5 semitones above the chord's top note in even-numbered bar indices and 2
        // in odd ones: 76 + 5 = 81, then 77 + 2 = 79.
        right.note (bar * 4 + 1, 1, chord->block[2] + 5 - (bar % 2) * 3, velocity + 12);
        right.note (bar * 4 + 3, 1, chord->block[2] + 2, velocity + 16);
    }

    // Bars 13-14, harp: one last rise.
    left.note (48 - 0.125, 0.0625, harpSwitch, 100);

    for (int bar = 12; bar < 14; ++bar)
    {
        const auto* chord = bar == 12 ? &f : &e7;
        left.note (bar * 4, 4, chord->bass[0], 80);

        for (int i = 0; i < 16; ++i)
            right.note (bar * 4 + i * 0.25, 1.0, chord->arpeggio[i % 8] + (i >= 8 ? 12 : 0), 60 + i * 3);
    }

    // Bars 15-16, piano: the closing chord, slowing down.
    left.note (56 - 0.125, 0.0625, pianoSwitch, 100);
    tempo.meta (56, juce::MidiMessage::tempoMetaEvent (714286));         // 84 bpm
    tempo.meta (60, juce::MidiMessage::tempoMetaEvent (833333));         // 72 bpm

    for (auto k : { 33, 45, 52, 57 })
        left.note (56, 8, k, 78);

    // Rolls the chord upwards, 0.01 beat per semitone: key 59 starts at 56.02 and key 76 at 56.19.
    for (auto k : { 59, 60, 64, 69, 71, 76 })
        right.note (56.02 + (k - 59) * 0.01, 8, k, 72);

    right.note (60, 4, 81, 64);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ppq);

    for (auto* t : { &tempo, &right, &left })
    {
        t->seq.sort();
        // getEndTime gives ticks while meta takes beats, hence the division.
        t->meta (t->seq.getEndTime() / ppq, juce::MidiMessage::endOfTrack());
        file.addTrack (t->seq);
    }

    return file;
}

juce::MidiFile DemoPiece::createStress (int numNotes, double seconds)
{
    Track tempo, notes;
    tempo.meta (0, juce::MidiMessage::tempoMetaEvent (500000));           // 120 bpm: a beat is 0.5 s

    constexpr int lowest = 21, numKeys = 88;
    const auto strikeBeats = 3.0;                                          // 1.5 s
    const auto beats = seconds * 2.0;

    // Keys wrap after 88 notes and go on in the next channel: n = 88 is key 21 on channel 2. With
    // 16 MIDI channels, numNotes may be at most 1408. The last strike is shortened to what is left
    // of the time.
    for (double beat = 0; beat < beats; beat += strikeBeats)
        for (int n = 0; n < numNotes; ++n)
            notes.note (beat + (n % 16) * 0.002, juce::jmin (strikeBeats, beats - beat) - 0.01, lowest + n % numKeys,
                        40 + (n * 37) % 80, 1 + n / numKeys);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ppq);

    for (auto* t : { &tempo, &notes })
    {
        t->seq.sort();
        t->meta (t->seq.getEndTime() / ppq, juce::MidiMessage::endOfTrack());
        file.addTrack (t->seq);
    }

    return file;
}

bool DemoPiece::write (const juce::MidiFile& midi, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so the old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out, 1) && out.getStatus().wasOk();
}

} // namespace zp
