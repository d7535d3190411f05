#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zp
{

/** MIDI files written by code: the demo piece for the first patch of the demo instrument (piano
    and harp, switched by key switches, with a tempo change at the end), and a dense stress file. */
struct DemoPiece
{
    /** About 40 seconds in A minor, three tracks (tempo map, right hand, left hand). */
    static juce::MidiFile createPiece();

    /** `numNotes` notes held together (on as many channels as needed, keys 21 to 108), struck
        again every 1.5 seconds for `seconds`, so that as many voices sound at once. */
    static juce::MidiFile createStress (int numNotes, double seconds);

    /** Writes a standard MIDI file (type 1); false on failure. */
    static bool write (const juce::MidiFile& midi, const juce::File& file);
};

} // namespace zp
