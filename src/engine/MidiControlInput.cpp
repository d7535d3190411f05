#include "Sampler.h"

// Pressure goes on to the voices as before; the sampler also keeps it for the modulation routes,
// which read it at their control points.

void Sampler::handleChannelPressure (int midiChannel, int channelPressureValue)
{
    {
        const juce::ScopedLock sl (lock);
        midiControls.setChannelPressure (midiChannel, channelPressureValue);
    }

    juce::Synthesiser::handleChannelPressure (midiChannel, channelPressureValue);
}

void Sampler::handleAftertouch (int midiChannel, int midiNoteNumber, int aftertouchValue)
{
    {
        const juce::ScopedLock sl (lock);
        // By the key the note plays as, which is the key its voice knows.
        midiControls.setPolyPressure (midiChannel, playedKey (midiNoteNumber), aftertouchValue);
    }

    juce::Synthesiser::handleAftertouch (midiChannel, midiNoteNumber, aftertouchValue);
}
