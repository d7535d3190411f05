/*
 * Turns MIDI events into voices of the active patch and mixes those voices into the output. A
 * played key is first tested against the key-switch range, then shifted into the playing range;
 * after that it may release, choke or steal older voices before its own sounds start. Each voice
 * gets a note context just before its start, and its layer weights (and wheel bend, in the modes
 * that need one) just after. The wheel and pressure handlers leave their last values in members,
 * so that notes starting later match those already sounding. The handlers take the synthesiser's
 * lock, and setPatch has to supply a patch before any note can sound.
 */
#include "Sampler.h"

#include "EngineConstants.h"
#include "PitchWheel.h"
#include "VoiceStealing.h"
#include "XFadeSamplerSound.h"
#include "XFadeSamplerVoice.h"

#include "config/InstrumentConfig.h"

#include <algorithm>
#include <cmath>

namespace
{
// Channels count from 1, so 0 and 17 are both refused. noteOn asks this before it uses the channel
// to look up controller values.
bool isValidChannel (int midiChannel) noexcept
{
    // The framework keeps per-channel state in arrays of 16.
    return midiChannel >= 1 && midiChannel <= 16;
}
} // namespace

Sampler::Sampler() noexcept
{
    // The array member has no initialiser of its own, so without this fill its entries would be
    // indeterminate until the first setPatch. -1 stands for a key without a group.
    keyGroupOfNote.fill (-1);

    // A retrigger records at most one entry per voice; keeping room for the largest voice count
    // means the audio thread never grows the list.
    retriggerRecords.reserve ((size_t) zp::EngineConstants::maxVoices);
}

Sampler::~Sampler() = default;

// Clears what the previous patch left in the note, wheel and pressure state before reading the new
// one. The controller values in midiControls are left alone and carry over. With a null patch the
// key map stays at -1 and the handlers play nothing.
void Sampler::setPatch (const PatchConfig* newPatch)
{
    const juce::ScopedLock sl (lock);

    lastPitchWheelValue = zp::PitchWheel::centre;
    currentSemitones = 0;
    lastControllerValue = 0;
    previousControllerValue = 0;
    previousSemitones = 0;
    currentSoundSet = 0;
    keyGroupOfNote.fill (-1);
    heldNotes.clear();
    patch = newPatch;
    anyReleaseSound = false;
    anyChokeGroup = false;

    if (patch == nullptr)
        return;

    for (const auto& sound : patch->sounds)
    {
        anyReleaseSound = anyReleaseSound || sound.triggering.startsOnRelease();
        anyChokeGroup = anyChokeGroup || sound.triggering.chokeGroup != 0;
    }

    // Each sound plays the patch's filter, modulation envelope and LFOs with its own in their place.
    for (int i = 0; i < getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<XFadeSamplerSound*> (getSound (i).get()))
            sound->setPatchModulation (patch->modulation);

    // Ranges come from the configuration unchecked: only keys 0..127 exist, and clamping first
    // keeps a huge range from looping over billions of keys.
    for (size_t i = 0; i < patch->keyGroups.size(); ++i)
    {
        // Where ranges overlap, the later group wins: with group 0 on keys 0 to 60 and group 1 on
        // 48 to 72, key 50 belongs to group 1. A range that is reversed or lies outside 0 to 127
        // ends up with from above to and maps no key.
        const auto& group = patch->keyGroups[i];
        const auto from = std::max (0, group.rangeFromKey);
        const auto to = std::min (127, group.rangeToKey);

        for (int key = from; key <= to; ++key)
            keyGroupOfNote[(size_t) key] = (int) i;
    }
}

int Sampler::stopAllVoices()
{
    const juce::ScopedLock sl (lock);

    // Calls the voice directly with tail-off refused, so no release stage is asked for.
    for (auto* voice : voices)
        voice->stopNote (0.0f, false);

    // Idle voices are counted too, unlike in releaseChannelVoices, which counts only the voices it
    // stopped.
    return voices.size();
}

int Sampler::getKeyGroupOfNote (int key) const noexcept
{
    // -1 answers both for a key outside 0 to 127 and for a key that no group covers.
    return juce::isPositiveAndBelow (key, 128) ? keyGroupOfNote[(size_t) key] : -1;
}

XFadeSamplerSound* Sampler::xfadeSound (int index) const noexcept
{
    // The index is not checked here, so it must lie within the sound list. The result is null for
    // a sound of another type, which callers have to test.
    return dynamic_cast<XFadeSamplerSound*> (sounds.getUnchecked (index).get());
}

//==============================================================================
bool Sampler::isInKeyswitchRange (int key) const noexcept
{
    // The sums are made in 64 bits because shift and range are plain ints from outside and could
    // overflow together. Both ends count: a range of 0 to 11 shifted by 12 covers keys 12 to 23.
    // The patch is read without a test, so callers must rule out null first.
    const auto shift = (long long) settings.ksRangeShift;
    const auto start = shift + patch->keyswitchRangeFromKey;
    const auto end = shift + patch->keyswitchRangeToKey;
    return start <= key && key <= end;
}

const KeyswitchConfig* Sampler::findKeyswitch (int key) const noexcept
{
    if (patch == nullptr || ! isInKeyswitchRange (key))
        return nullptr;

    // Key switches are numbered from the start of the shifted range, not by MIDI key. With a shift
    // of 12 and a range from key 24, key 38 gives 38 - 36 = 2. If two switches share a number, the
    // first in the list is taken.
    const auto offset = (long long) key - ((long long) settings.ksRangeShift + patch->keyswitchRangeFromKey);

    for (const auto& k : patch->keyswitches)
        if (k.key == offset)
            return &k;

    return nullptr;
}

int Sampler::playedKey (int key) const noexcept
{
    // A shift of 12 plays key 60 as 48. Keys pushed past either end collapse onto 0 or 127, which
    // keeps the result a valid index into keyGroupOfNote.
    return juce::jlimit (0, 127, key - settings.plRangeShift);
}

zp::NoteContext::KeyGroup Sampler::keyGroupAt (int groupIndex, int key) const noexcept
{
    zp::NoteContext::KeyGroup values;

    if (patch == nullptr || groupIndex < 0)
        return values;

    // Set before the settings are looked up, so a group without settings is still identified. It
    // points into the patch, and releaseKeyGroupVoices compares these pointers to find a group's
    // voices.
    values.group = &patch->keyGroups[(size_t) groupIndex];

    // Key groups past the twelfth have no settings and play with the defaults.
    if (groupIndex >= zp::EngineSettings::numKeyGroups)
        return values;

    const auto& own = settings.keyGroups[(size_t) groupIndex];
    values.gain = own.gain;
    values.pan = own.pan;
    values.tuneSt = own.tuneSt;
    values.tune = own.tune;

    const auto& group = *values.group;
    const auto bevel = own.bevel;
    // Computed in double because the configured ends are unchecked and their int difference could
    // overflow.
    const auto span = (double) group.rangeToKey - (double) group.rangeFromKey;

    // A group of a single key has a span of 0 and keeps the default factor, since the division
    // below would have no usable result.
    if (bevel != 0.0f && span != 0.0)
    {
        // Position in the group: 0 at its lowest key, 1 at its highest. A positive bevel lowers
        // the factor toward the top, a negative one toward the bottom. For keys 48 to 72 and a
        // bevel of 0.5, key 48 gets 1, key 60 gets 0.75 and key 72 gets 0.5; with -0.5 the ends
        // swap.
        const auto w = (float) (((double) key - (double) group.rangeFromKey) / span);
        values.bevelFactor = bevel < 0.0f ? 1.0f - (w - 1.0f) * bevel : 1.0f - w * bevel;
    }

    return values;
}

int Sampler::releaseChannelVoices (int midiChannel)
{
    // noteOn already holds this lock when it calls here, which works because a JUCE
    // CriticalSection can be entered again by the same thread.
    const juce::ScopedLock sl (lock);
    auto count = 0;

    for (auto* voice : voices)
    {
        if (voice->isPlayingChannel (midiChannel))
        {
            stopVoice (voice, 1.0f, true);
            ++count;
        }
    }

    return count;
}

int Sampler::releaseKeyGroupVoices (int midiChannel, const KeyGroupConfig* group, float releaseTime)
{
    const juce::ScopedLock sl (lock);
    auto count = 0;

    for (auto* v : voices)
    {
        auto* voice = static_cast<XFadeSamplerVoice*> (v);

        if (voice->isPlayingChannel (midiChannel) && voice->getNoteContext().keyGroup.group == group)
        {
            // Must be set before stopVoice, so that it is in place when the release begins. A
            // negative time leaves the voice's release as it is.
            if (releaseTime >= 0.0f)
                voice->releaseOverride = releaseTime;

            stopVoice (voice, 1.0f, true);
            ++count;
        }
    }

    return count;
}

//==============================================================================
void Sampler::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);

    if (patch == nullptr || ! isValidChannel (midiChannel))
        return;

    const auto& p = settings;
    // Every note starts from the setting, so a sound set changed by the owner applies from the
    // next note on. A key switch below may then replace it.
    currentSoundSet = p.soundSet;

    if (isInKeyswitchRange (midiNoteNumber))
    {
        // A key-switch key never sounds.
        if (const auto* k = findKeyswitch (midiNoteNumber))
        {
            if (k->type == zp::KeyswitchType::soundSet)
            {
                currentSoundSet = k->parameter;
                chooseSoundSet (k->parameter);
            }
            else if (k->type == zp::KeyswitchType::simpleLegato)
            {
                // A permanent switch toggles: simple becomes off and anything else becomes simple,
                // and noteOff leaves it alone. A switch that is not permanent turns legato on only
                // until its key is lifted.
                if (k->permanent)
                    chooseLegatoMode (p.legatoMode == zp::LegatoMode::simple ? zp::LegatoMode::off : zp::LegatoMode::simple);
                else
                    chooseLegatoMode (zp::LegatoMode::simple);
            }
        }

        return;
    }

    const auto key = playedKey (midiNoteNumber);
    const auto groupIndex = keyGroupOfNote[(size_t) key];
    const auto monoMode = p.monoMode;
    const auto legato = p.legatoMode == zp::LegatoMode::simple;
    auto count = 0;

    zp::NoteContext context;
    context.keyGroup = keyGroupAt (groupIndex, key);
    // In the retrigger mode only the pitch moves with the wheel: key 60 with the wheel at +2
    // sounds as 62, but its sounds are chosen by 60 and the voice is started under 60, so the
    // key-up still finds it.
    context.pitchNote = p.pitchWheelMode == zp::PitchWheelMode::semitonesRetrigger ? key + currentSemitones : key;
    context.controls = &midiControls.channel (midiChannel);

    // Runs before any sound of this note starts, since the layers would otherwise cut each other
    // off. Global mono takes precedence and clears the whole channel; a mono key group clears only
    // its own voices, with the legato release time when legato is on. The count tells later
    // whether the note took over from another.
    if (monoMode)
        count = releaseChannelVoices (midiChannel);
    else if (juce::isPositiveAndBelow (groupIndex, zp::EngineSettings::numKeyGroups) && p.keyGroups[(size_t) groupIndex].mono)
        count = releaseKeyGroupVoices (midiChannel, context.keyGroup.group, legato ? p.legatoReleaseT : -1.0f);

    if (velocity > 0.0f)
    {
        // Choking comes before the start loop, so a note cannot silence the voices it is about to
        // start itself.
        chokeVoices (midiChannel, chokeGroupsStarting (midiChannel, key, currentSoundSet, false));
        heldNotes.keyDown (midiChannel, key, velocity, currentSoundSet);
    }

    for (int i = sounds.size(); --i >= 0;)
    {
        auto* sound = xfadeSound (i);

        if (sound == nullptr || ! soundPlaysOn (*sound, midiChannel, key, currentSoundSet)
            || sound->getConfig().triggering.startsOnRelease())
            continue;

        if (! monoMode)
        {
            // Striking a key again releases its earlier voice of the same layer, while voices of
            // other layers on that key go on. Global mono has already released the whole channel
            // and skips this.
            for (auto* v : voices)
            {
                auto* other = static_cast<XFadeSamplerVoice*> (v);

                if (other->getCurrentlyPlayingNote() == key && other->isPlayingChannel (midiChannel)
                    && other->getLayerIndex() == sound->getLayerValue())
                {
                    stopVoice (other, 1.0f, true);
                    ++count;
                }
            }
        }

        auto* voice = static_cast<XFadeSamplerVoice*> (findFreeVoice (sound, midiChannel, key, true));

        if (voice == nullptr)
            continue;

        // A note that took over from notes it released starts as legato.
        if (legato && count > 0)
        {
            // The context is shared by all sounds of the note, and count only grows, so once one
            // sound starts as legato the following ones do as well.
            context.offsetOverride = p.legatoOffsetT;
            context.attackOverride = p.legatoAttackT;
        }

        context.clockSeconds = clockSeconds();
        // Handed over before startVoice, because the voice needs pitch, key group and overrides
        // when its note begins.
        voice->setNoteContext (context);

        if (velocity > 0.0f)
        {
            startVoice (voice, sound, midiChannel, key, velocity);
            applyWheelAfterStart (midiChannel);
            setWeightsAfterStart (*voice, velocity);
        }
    }
}

// Calls the framework's handler rather than this class's own, which would overwrite the stored
// wheel state and could retrigger. The retrigger mode needs nothing here, as its bend is already
// part of the context's pitch note.
void Sampler::applyWheelAfterStart (int midiChannel)
{
    const auto mode = settings.pitchWheelMode;

    if (mode == zp::PitchWheelMode::continuous)
        juce::Synthesiser::handlePitchWheel (midiChannel, lastPitchWheelValue);
    else if (mode == zp::PitchWheelMode::semitones)
        juce::Synthesiser::handlePitchWheel (midiChannel, semitonesToWheel (currentSemitones, settings.pitchWheelRange));
}

// In absolute mode a new note takes the level of the last pressure value, 0 if none has arrived
// since the patch was set. Otherwise its velocity decides, in relative mode until the controller
// picks the voice up.
void Sampler::setWeightsAfterStart (XFadeSamplerVoice& voice, float velocity) noexcept
{
    const auto level = settings.pressureMode == zp::PressureMode::absolute ? (float) lastControllerValue / 127.0f
                                                                            : velocity;
    voice.setLayerWeights (level);
}

void Sampler::noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff)
{
    const juce::ScopedLock sl (lock);

    if (patch == nullptr)
        return;

    if (isInKeyswitchRange (midiNoteNumber))
    {
        // Only a switch that lasts while its key is held is undone here. The sound set goes back
        // to 0, not to the one chosen before.
        if (const auto* k = findKeyswitch (midiNoteNumber); k != nullptr && ! k->permanent)
        {
            if (k->type == zp::KeyswitchType::soundSet)
            {
                currentSoundSet = 0;
                chooseSoundSet (0);
            }
            else if (k->type == zp::KeyswitchType::simpleLegato)
            {
                chooseLegatoMode (zp::LegatoMode::off);
            }
        }

        // A key-switch key started no voice. Its number is no played key: handed to the
        // framework, it would release a held note whose shifted key happens to equal it.
        return;
    }

    // The note's voices are released before its release sounds start, which its key-up must not
    // release.
    const auto key = playedKey (midiNoteNumber);
    juce::Synthesiser::noteOff (midiChannel, key, velocity, allowTailOff);
    heldNotes.keyUp (midiChannel, key, [this, midiChannel] (int k, const zp::HeldNotes::Note& note)
    {
        startReleaseSounds (midiChannel, k, note);
    });
}

void Sampler::chooseSoundSet (int soundSet) noexcept
{
    // The owner stores it in a setting of the sound-set range, which is what every later note
    // reads, in this block and in the next alike.
    settings.soundSet = juce::jlimit (zp::EngineSettings::minSoundSet, zp::EngineSettings::maxSoundSet, soundSet);
    changes.soundSet = soundSet;
}

void Sampler::chooseLegatoMode (zp::LegatoMode mode) noexcept
{
    settings.legatoMode = mode;
    // setSettings replaces the settings as a whole, so without this record the owner's next call
    // would undo the switch.
    changes.legatoMode = mode;
}

//==============================================================================
int Sampler::wheelToSemitones (int wheelValue, int rangeSemitones) noexcept
{
    // The cast drops the fraction: 0.7 of a range of 2 is 1.4 and gives 1, while -0.7 gives -1.
    // Everything strictly between -1 and 1 semitone counts as 0, and the full range is reached
    // only at the wheel's end.
    return (int) (zp::PitchWheel::normalised<double> (wheelValue) * rangeSemitones);
}

int Sampler::semitonesToWheel (int semitones, int rangeSemitones) noexcept
{
    // With no range there is nothing to bend; the division would not give a number.
    if (rangeSemitones <= 0)
        return zp::PitchWheel::centre;

    constexpr auto centre = (float) zp::PitchWheel::centre;
    constexpr auto upperHalf = (float) (zp::PitchWheel::maxValue - zp::PitchWheel::centre);
    // The halves are scaled apart because a 14-bit wheel has 8192 steps below its centre and 8191
    // above. For a range of 2, -1 gives 4096, and +1 gives 12287.5, cut to 12287; +2 lands exactly
    // on 16383.
    const auto wheel = semitones < 0 ? (float) semitones * centre / (float) rangeSemitones + centre
                                     : (float) semitones * upperHalf / (float) rangeSemitones + centre;
    return (int) wheel;
}

void Sampler::handlePitchWheel (int midiChannel, int wheelValue)
{
    const juce::ScopedLock sl (lock);
    // Recorded before the patch test, so the modulation routes have the current position even if
    // the wheel moved while no patch was set.
    midiControls.setPitchWheel (midiChannel, wheelValue);

    if (patch == nullptr)
        return;

    lastPitchWheelValue = wheelValue;
    const auto range = settings.pitchWheelRange;

    switch (settings.pitchWheelMode)
    {
        case zp::PitchWheelMode::continuous:
            juce::Synthesiser::handlePitchWheel (midiChannel, wheelValue);
            break;

        case zp::PitchWheelMode::semitones:
            currentSemitones = wheelToSemitones (wheelValue, range);

            // Voices hear of the wheel only when it crosses into another whole semitone; smaller
            // movements send nothing.
            if (currentSemitones != previousSemitones)
                juce::Synthesiser::handlePitchWheel (midiChannel, semitonesToWheel (currentSemitones, range));

            previousSemitones = currentSemitones;
            break;

        case zp::PitchWheelMode::semitonesRetrigger:
            currentSemitones = wheelToSemitones (wheelValue, range);

            // retrigger reads currentSemitones, so the new value has to be stored before this
            // call.
            if (currentSemitones != previousSemitones)
                retrigger (midiChannel);

            previousSemitones = currentSemitones;
            break;

        default:
            break;
    }
}

// Works in two passes: first it records and releases the held notes, then it restarts them from
// the records. In a single pass, a voice just restarted could be met again and restarted once
// more.
void Sampler::retrigger (int midiChannel)
{
    const juce::ScopedLock sl (lock);

    if (patch == nullptr)
        return;

    // Clearing keeps the capacity reserved in the constructor, so the additions below need no
    // allocation.
    retriggerRecords.clear();
    // Writing the line would allocate and may block: it is only noted here.
    retriggerLog->noteRetrigger (voices.size());

    const auto& p = settings;

    for (int i = voices.size(); --i >= 0;)
    {
        auto* voice = static_cast<XFadeSamplerVoice*> (voices.getUnchecked (i));

        // Notes already on their way out are passed over, else a wheel movement would bring them
        // back.
        if (! voice->isPlayingChannel (midiChannel) || ! voice->isVoiceActive() || voice->isPlayingButReleased()
            || voice->isEnvelopeReleased())
            continue;

        RetriggerRecord record;
        record.key = voice->getCurrentlyPlayingNote();
        record.sound = voice->getSound();
        record.layer = record.sound != nullptr ? record.sound->getLayerValue() : -1;
        record.velocity = voice->getVelocity();
        record.keyGroup = voice->getNoteContext().keyGroup;
        record.keyDown = voice->isKeyDown();
        record.sostenutoDown = voice->isSostenutoPedalDown();
        retriggerRecords.push_back (record);

        voice->releaseOverride = p.pitchWheelRetriggerReleaseT;
        stopVoice (voice, 1.0f, true);
    }

    for (const auto& record : retriggerRecords)
    {
        if (record.sound == nullptr)
            continue;

        // The recorded key is the one originally played, so shifts do not add up: key 60 goes to
        // 61 at +1 and to 62, not 63, when the wheel moves on to +2.
        const auto key = record.key + currentSemitones;
        auto covered = false;

        for (int i = sounds.size(); --i >= 0 && ! covered;)
        {
            auto* sound = xfadeSound (i);
            covered = sound != nullptr && sound->appliesToNote (key) && sound->getConfig().soundSet == currentSoundSet
                   && sound->appliesToChannel (midiChannel);
        }

        // If no sound of the current set covers the shifted key, the note is not restarted and
        // simply fades out with the release begun above. Where one does, the note still plays its
        // own recorded sound.
        if (! covered)
            continue;

        auto* voice = static_cast<XFadeSamplerVoice*> (findFreeVoice (record.sound, midiChannel, key, true));

        if (voice == nullptr)
            continue;

        zp::NoteContext context;
        context.keyGroup = record.keyGroup;
        context.pitchNote = key;
        context.controls = &midiControls.channel (midiChannel);
        context.offsetOverride = p.pitchWheelRetriggerOffsetT;
        context.attackOverride = p.pitchWheelRetriggerAttackT;
        context.clockSeconds = clockSeconds();
        voice->setNoteContext (context);

        // Started under the unshifted key, which is what the key-up will name and what the next
        // retrigger counts from.
        startVoice (voice, record.sound, midiChannel, record.key, record.velocity);

        // A start marks the key as down and clears the sostenuto. A note that only a pedal held
        // stays the pedal's, else lifting the pedal would leave it sounding with no key to end it.
        voice->setKeyDown (record.keyDown);
        voice->setSostenutoPedalDown (record.sostenutoDown);
        setWeightsAfterStart (*voice, record.velocity);
    }
}

//==============================================================================
void Sampler::handleController (int midiChannel, int controllerNumber, int controllerValue)
{
    const juce::ScopedLock sl (lock);

    // Stored ahead of the patch and mode tests, so the routes see every controller, including the
    // one used for pressure.
    if (controllerNumber == zp::MidiControls::resetAllControllers)
        midiControls.resetControllers (midiChannel);
    else
        midiControls.setController (midiChannel, controllerNumber, controllerValue);

    if (patch == nullptr)
        return;

    const auto mode = settings.pressureMode;

    if (controllerNumber != settings.pressureController || mode == zp::PressureMode::velocity)
    {
        // Sustain and sostenuto pedals, and the voices' controller hook.
        juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);
        // The pressure controller goes past this point only in relative and absolute mode, and
        // then it does not reach the framework's pedal handling or the voices' controller hook.
        return;
    }

    lastControllerValue = controllerValue;
    const auto x = (float) controllerValue / 127.0f;
    const auto rising = lastControllerValue > previousControllerValue;

    for (auto* v : voices)
    {
        auto* voice = static_cast<XFadeSamplerVoice*> (v);

        // A channel of 0 or less addresses the voices of all channels.
        if (voice->getSound() == nullptr || ! (midiChannel <= 0 || voice->isPlayingChannel (midiChannel)))
            continue;

        // In relative mode a voice ignores the controller until it reaches the note's velocity,
        // which avoids a jump in level. At velocity 0.5, a rise from 20 to 60 (0.47) changes
        // nothing, while the next step to 70 (0.55) picks the voice up. An unchanged value is
        // treated as falling.
        if (mode == zp::PressureMode::relative && ! voice->pickedUp)
            voice->pickedUp = rising ? x >= voice->getVelocity() : x <= voice->getVelocity();

        if (mode == zp::PressureMode::absolute || voice->pickedUp)
            voice->setLayerWeights (x);
    }

    previousControllerValue = lastControllerValue;
}

//==============================================================================
void Sampler::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    // Voices add into the buffer in voice order whether or not they are paired, so the sum is
    // the same to the last bit. Idle voices add nothing and are passed over.
    XFadeSamplerVoice* waiting = nullptr;

    for (auto* v : voices)
    {
        auto* voice = static_cast<XFadeSamplerVoice*> (v);

        if (voice->getSound() == nullptr)
            continue;

        if (! voice->canRenderPaired())
        {
            // A waiting voice must be rendered before one that cannot be paired, or the order of
            // addition would change. With A, B and D pairable and C not, the runs are A with B,
            // then C, then D alone.
            if (waiting != nullptr)
                waiting->renderNextBlock (outputAudio, startSample, numSamples);

            waiting = nullptr;
            voice->renderNextBlock (outputAudio, startSample, numSamples);
        }
        else if (waiting == nullptr)
        {
            waiting = voice;
        }
        else
        {
            XFadeSamplerVoice::renderPair (*waiting, *voice, outputAudio, startSample, numSamples);
            waiting = nullptr;
        }
    }

    if (waiting != nullptr)
        waiting->renderNextBlock (outputAudio, startSample, numSamples);

    // The MIDI between these runs is handled where they meet: this clock is the note's time.
    heldNotes.advance (numSamples);
}

//==============================================================================
juce::SynthesiserVoice* Sampler::findFreeVoice (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                int midiNoteNumber, bool stealIfNoneAvailable) const
{
    const juce::ScopedLock sl (lock);

    // A free voice is preferred; a sounding one is taken only when none is free and the caller
    // permits it.
    if (auto* voice = zp::VoiceStealing::findFree (voices, soundToPlay))
        return voice;

    return stealIfNoneAvailable ? findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber) : nullptr;
}

juce::SynthesiserVoice* Sampler::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                   int midiNoteNumber) const
{
    // The channel plays no part in the choice, so a note may take over a voice that is playing on
    // another channel.
    return zp::VoiceStealing::findToSteal (voices, soundToPlay, midiNoteNumber);
}
