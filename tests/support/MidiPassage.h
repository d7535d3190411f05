#pragma once

// A passage of MIDI that plays through most of what the sampler does: notes, steals, key groups,
// key switches, pedals, controllers and wheel moves, and the release samples and choke groups of
// instruments that have them. For tests that count what playing costs.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace midiPassage
{
/** A block of MIDI built before counting starts (building a MidiBuffer allocates). */
struct Block
{
    juce::MidiBuffer midi;
    Block& on (int key, int velocity, int at = 0) { midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), at); return *this; }
    Block& off (int key, int at = 0) { midi.addEvent (juce::MidiMessage::noteOff (1, key), at); return *this; }
    Block& wheel (int value, int at = 0) { midi.addEvent (juce::MidiMessage::pitchWheel (1, value), at); return *this; }
    Block& cc (int controller, int value, int at = 0) { midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), at); return *this; }
};

/** Notes, steals, key groups, key switches, pedals, controllers and wheel moves over 40 blocks. */
inline std::vector<Block> passage()
{
    std::vector<Block> blocks (40);
    blocks[0].on (60, 100).on (64, 40, 100).on (45, 90, 200);
    blocks[2].wheel (12000).on (67, 127, 300);
    blocks[4].on (47, 70).cc (64, 127, 10);                          // mono key group, sustain
    blocks[5].off (60).off (64, 50).cc (64, 0, 300);
    blocks[6].on (24, 100).on (70, 80, 100).off (24, 400);            // sound-set switch
    blocks[7].on (25, 100).off (25, 10).on (72, 60, 200);             // legato on
    blocks[8].on (73, 60).on (74, 60, 100).on (75, 60, 200).on (76, 60, 300);   // stealing
    blocks[10].cc (1, 20).cc (1, 90, 100).cc (7, 64, 200);
    blocks[12].wheel (0).wheel (16383, 256);
    blocks[14].off (67).off (45).off (47).off (70).off (72).off (73).off (74).off (75).off (76);
    blocks[15].on (60, 127).on (60, 127, 256);                        // repeated key
    blocks[16].cc (66, 127).on (62, 90, 100);                         // sostenuto
    blocks[17].off (60).off (62, 100).cc (66, 0, 300);
    blocks[18].on (127, 1).on (0, 127, 10);
    blocks[20].midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    return blocks;
}

} // namespace midiPassage
