#include "HeldNotes.h"

namespace zp
{

void HeldNotes::clear() noexcept
{
    states.fill (KeyState {});
    sustainDown.fill (false);
}

void HeldNotes::keyDown (int midiChannel, int key, float velocity, int soundSet) noexcept
{
    if (! isValid (midiChannel) || ! juce::isPositiveAndBelow (key, numKeys))
        return;

    auto& state = stateOf (midiChannel, key);
    state.note = { now, velocity, soundSet };
    state.sounding = true;
    state.keyDown = true;
    // A voice starting while the sustain pedal is down is held by it, as one whose key was down
    // when the pedal went down.
    state.sustained = sustainDown[(size_t) (midiChannel - 1)];
    state.sostenuto = false;
}

void HeldNotes::allNotesOff (int midiChannel) noexcept
{
    for (int channel = 1; channel <= numChannels; ++channel)
        if (midiChannel <= 0 || channel == midiChannel)
            for (int key = 0; key < numKeys; ++key)
                stateOf (channel, key) = KeyState {};

    sustainDown.fill (false);
}

} // namespace zp
