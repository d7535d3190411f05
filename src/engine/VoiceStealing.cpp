/*
 * Chooses a voice for a new note without stopping or changing it. findFree takes the first idle
 * match. findToSteal first marks the lowest and highest notes not yet released, then tries wider
 * and wider conditions, taking the earliest started match of the first one that fits.
 */
#include "VoiceStealing.h"

namespace zp::VoiceStealing
{
juce::SynthesiserVoice* findFree (const Voices& voices, juce::SynthesiserSound* soundToPlay) noexcept
{
    for (auto* voice : voices)
        if (! voice->isVoiceActive() && voice->canPlaySound (soundToPlay))
            return voice;

    return nullptr;
}

juce::SynthesiserVoice* findToSteal (const Voices& voices, juce::SynthesiserSound* soundToPlay, int midiNoteNumber) noexcept
{
    // The framework's own choice, found without the sorted copy it makes.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay) || voice->isPlayingButReleased())
            continue;

        const auto note = voice->getCurrentlyPlayingNote();

        if (low == nullptr || note < low->getCurrentlyPlayingNote())
            low = voice;

        if (top == nullptr || note > top->getCurrentlyPlayingNote())
            top = voice;
    }

    if (top == low)
        top = nullptr;

    const auto oldest = [&] (auto&& accept) -> juce::SynthesiserVoice*
    {
        juce::SynthesiserVoice* found = nullptr;

        for (auto* voice : voices)
            if (voice->canPlaySound (soundToPlay) && accept (voice) && (found == nullptr || voice->wasStartedBefore (*found)))
                found = voice;

        return found;
    };

    const auto unprotected = [&] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    // The lowest and highest notes are not spared here: a repeated key takes over its own voice
    // even at either end.
    if (auto* v = oldest ([&] (auto* x) { return x->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return v;

    if (auto* v = oldest ([&] (auto* x) { return unprotected (x) && x->isPlayingButReleased(); }))
        return v;

    // Released voices were tried above, so this finds notes that only a pedal still holds.
    if (auto* v = oldest ([&] (auto* x) { return unprotected (x) && ! x->isKeyDown(); }))
        return v;

    if (auto* v = oldest ([&] (auto* x) { return unprotected (x); }))
        return v;

    // Only the two ends are left, and the highest goes first: with 40 and 76 held, a new 60 takes
    // 76.
    return top != nullptr ? top : low;
}
} // namespace zp::VoiceStealing
