#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Which voice a new note gets: a free one that can play the sound, else one taken from a
    sounding note by the framework's rule. Both run on the audio thread under the sampler's lock,
    in linear passes over the voices, without sorting or allocating. */
namespace zp::VoiceStealing
{
using Voices = juce::OwnedArray<juce::SynthesiserVoice>;

/** The first idle voice that can play the sound, or null. */
juce::SynthesiserVoice* findFree (const Voices&, juce::SynthesiserSound*) noexcept;

/** The voice to take for a note on that key: the oldest on the same key, then the oldest
    released, then the oldest without a key down, then the oldest, sparing the lowest and highest
    held notes while others remain. Null only when no voice can play the sound. */
juce::SynthesiserVoice* findToSteal (const Voices&, juce::SynthesiserSound*, int midiNoteNumber) noexcept;
} // namespace zp::VoiceStealing
