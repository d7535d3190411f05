// Release samples: sounds that start when a note ends (its key let go, or the pedal that held it),
// with the note-on's velocity, at a level that falls with the time the note sounded.

#include "Sampler.h"

#include "XFadeSamplerSound.h"
#include "XFadeSamplerVoice.h"

#include "config/InstrumentConfig.h"

#include <cmath>

bool Sampler::soundPlaysOn (XFadeSamplerSound& sound, int midiChannel, int key, int soundSet) const noexcept
{
    return sound.appliesToNote (key) && sound.getConfig().soundSet == soundSet && sound.appliesToChannel (midiChannel);
}

void Sampler::startReleaseSounds (int midiChannel, int key, const zp::HeldNotes::Note& note)
{
    if (! anyReleaseSound || patch == nullptr)
        return;

    // The sound set the note was played in: a key switch let go since does not change its end.
    const auto soundSet = note.soundSet;
    chokeVoices (midiChannel, chokeGroupsStarting (midiChannel, key, soundSet, true));

    const auto held = heldNotes.secondsSince (note, getSampleRate());
    const auto groupIndex = keyGroupOfNote[(size_t) key];

    zp::NoteContext context;
    context.keyGroup = keyGroupAt (groupIndex, key);
    context.pitchNote = settings.pitchWheelMode == zp::PitchWheelMode::semitonesRetrigger ? key + currentSemitones : key;
    context.controls = &midiControls.channel (midiChannel);

    for (int i = sounds.size(); --i >= 0;)
    {
        auto* sound = xfadeSound (i);

        if (sound == nullptr || ! sound->getConfig().triggering.startsOnRelease()
            || ! soundPlaysOn (*sound, midiChannel, key, soundSet))
            continue;

        auto* voice = static_cast<XFadeSamplerVoice*> (findFreeVoice (sound, midiChannel, key, true));

        if (voice == nullptr)
            continue;

        const auto fallDb = sound->getConfig().triggering.releaseDecayDb * held;
        context.level = XFadeSamplerSound::gainOf ((float) -fallDb);
        voice->setNoteContext (context);

        startVoice (voice, sound, midiChannel, key, note.velocity);
        applyWheelAfterStart (midiChannel);
        setWeightsAfterStart (*voice, note.velocity);

        // Its key is up and no pedal holds it: no key-up or pedal ends it (it plays out), and a
        // retrigger or a steal takes it as released.
        voice->setKeyDown (false);
        voice->setSustainPedalDown (false);
    }
}

//==============================================================================
void Sampler::handleSustainPedal (int midiChannel, bool isDown)
{
    const juce::ScopedLock sl (lock);

    // The held voices are released first, so the release sounds that start are not.
    juce::Synthesiser::handleSustainPedal (midiChannel, isDown);
    heldNotes.sustainPedal (midiChannel, isDown, [this, midiChannel] (int key, const zp::HeldNotes::Note& note)
    {
        startReleaseSounds (midiChannel, key, note);
    });
}

void Sampler::handleSostenutoPedal (int midiChannel, bool isDown)
{
    const juce::ScopedLock sl (lock);

    juce::Synthesiser::handleSostenutoPedal (midiChannel, isDown);
    heldNotes.sostenutoPedal (midiChannel, isDown, [this, midiChannel] (int key, const zp::HeldNotes::Note& note)
    {
        startReleaseSounds (midiChannel, key, note);
    });
}

void Sampler::allNotesOff (int midiChannel, bool allowTailOff)
{
    const juce::ScopedLock sl (lock);

    // Notes stopped all at once end without their release sounds.
    juce::Synthesiser::allNotesOff (midiChannel, allowTailOff);
    heldNotes.allNotesOff (midiChannel);
}
