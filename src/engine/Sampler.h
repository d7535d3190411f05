#pragma once

#include "EngineSettings.h"
#include "HeldNotes.h"
#include "MidiControls.h"
#include "NoteContext.h"
#include "PitchWheel.h"
#include "RetriggerLog.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

struct KeyGroupConfig;
struct KeyswitchConfig;
struct PatchConfig;
class XFadeSamplerSound;
class XFadeSamplerVoice;

/** What a St Retrigger restart needs to know of a note it stops. */
struct RetriggerRecord
{
    int key = -1;                         ///< the voice's played key
    int layer = -1;                       ///< layer value of its sound, -1 without one
    float velocity = 0.0f;
    XFadeSamplerSound* sound = nullptr;
    zp::NoteContext::KeyGroup keyGroup;   ///< carried over to the restarted note
    bool keyDown = false;                 ///< the key was down (else a pedal held the note)
    bool sostenutoDown = false;
};

/** The processor's synthesiser: key switches, a shifted playing range, key groups with gain, pan,
    tuning, bevel and mono, global mono, simple legato, three pitch-wheel modes and two pressure
    modes, choke groups and release samples, all steered by its settings and the active patch.

    Every handler runs on the audio thread under the synthesiser's lock and allocates nothing;
    the St Retrigger diagnostic line is only noted in the retrigger log, which another thread
    writes.
*/
class Sampler : public juce::Synthesiser
{
public:
    Sampler() noexcept;
    ~Sampler() override;

    /** Takes the settings to play with from now on; the owner calls it before each block (and
        before it calls a handler outside a block), under the lock or while nothing else plays. */
    void setSettings (const zp::EngineSettings& newSettings) noexcept { settings = newSettings; }

    /** The settings as they stand, the engine's own changes included. The voices read them
        through this reference, which stays valid as long as the sampler. */
    const zp::EngineSettings& getSettings() const noexcept { return settings; }

    /** What the engine changed in its settings since the last call, which starts the record
        afresh. */
    zp::EngineChanges takeChanges() noexcept { return std::exchange (changes, {}); }

    /** The lock the framework holds while it renders a block and handles MIDI. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** Hands over the active patch (or none) and maps each key to its key group. Call it under
        the lock. The patch must outlive its use here. */
    void setPatch (const PatchConfig* newPatch);

    const PatchConfig* getPatch() const noexcept { return patch; }

    /** Stops every voice at once, without a release tail. Returns the number of voices. */
    int stopAllVoices();

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override;
    void handlePitchWheel (int midiChannel, int wheelValue) override;
    void handleController (int midiChannel, int controllerNumber, int controllerValue) override;

    /** Pressure, kept for the modulation routes that read it (MidiControlInput.cpp). */
    void handleChannelPressure (int midiChannel, int channelPressureValue) override;
    void handleAftertouch (int midiChannel, int midiNoteNumber, int aftertouchValue) override;

    /** The latest controller values of every channel, as the routes read them. */
    const zp::MidiControls& getMidiControls() const noexcept { return midiControls; }

    /** The pedals as the framework handles them, and the release samples of the notes they end. */
    void handleSustainPedal (int midiChannel, bool isDown) override;
    void handleSostenutoPedal (int midiChannel, bool isDown) override;
    void allNotesOff (int midiChannel, bool allowTailOff) override;

    /** The key switch that key selects (after the key-switch range shift), or null. */
    const KeyswitchConfig* findKeyswitch (int key) const noexcept;

    /** Releases every voice playing on the channel; returns how many. */
    int releaseChannelVoices (int midiChannel);

    /** Releases every voice of the key group playing on the channel, with the given release time
        when it is 0 or more; returns how many. */
    int releaseKeyGroupVoices (int midiChannel, const KeyGroupConfig* group, float releaseTime = -1.0f);

    /** Restarts the held notes of the channel a whole number of semitones away (St Retrigger). */
    void retrigger (int midiChannel);

    /** Where retriggers are noted: the sampler's own log unless the owner shares one among its
        samplers. Set it before the sampler plays; the log must outlive its use here. */
    void setRetriggerLog (zp::RetriggerLog* log) noexcept { retriggerLog = log != nullptr ? log : &ownRetriggerLog; }
    zp::RetriggerLog& getRetriggerLog() noexcept { return *retriggerLog; }

    /** Wheel position to whole semitones (truncated toward zero) for a wheel range. */
    static int wheelToSemitones (int wheelValue, int rangeSemitones) noexcept;

    /** Whole semitones to the wheel value that bends a voice by that much. */
    static int semitonesToWheel (int semitones, int rangeSemitones) noexcept;

    int getCurrentSoundSet() const noexcept { return currentSoundSet; }
    int getCurrentSemitones() const noexcept { return currentSemitones; }
    int getKeyGroupOfNote (int key) const noexcept;

protected:
    /** Renders the voices in order; neighbouring voices that each play one layer from memory are
        rendered side by side (same result, better use of the processor). */
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    juce::SynthesiserVoice* findFreeVoice (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                           int midiNoteNumber, bool stealIfNoneAvailable) const override;
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    bool isInKeyswitchRange (int key) const noexcept;
    int playedKey (int key) const noexcept;
    zp::NoteContext::KeyGroup keyGroupAt (int groupIndex, int key) const noexcept;
    void applyWheelAfterStart (int midiChannel);
    void setWeightsAfterStart (XFadeSamplerVoice& voice, float velocity) noexcept;
    XFadeSamplerSound* xfadeSound (int index) const noexcept;
    /** Seconds rendered since the sampler was made: the held notes' clock, which runs on across
        patches. */
    double clockSeconds() const noexcept { return (double) heldNotes.getTime() / (getSampleRate() > 0.0 ? getSampleRate() : 44100.0); }

    // Choke groups (NoteChoke.cpp).
    /** The choke groups of the sounds a note on the key starts, attack or release sounds. */
    std::uint64_t chokeGroupsStarting (int midiChannel, int key, int soundSet, bool onRelease) const noexcept;
    /** Fades out, each over its sound's choke time, every voice of the channel whose sound one of
        the groups chokes; returns how many. */
    int chokeVoices (int midiChannel, std::uint64_t groups) noexcept;

    // Release samples (ReleaseSamples.cpp).
    /** Starts the release sounds of a note that has just ended. */
    void startReleaseSounds (int midiChannel, int key, const zp::HeldNotes::Note& note);
    bool soundPlaysOn (XFadeSamplerSound& sound, int midiChannel, int key, int soundSet) const noexcept;

    /** The engine's own changes: they take effect in its settings at once and are noted for the
        owner. */
    void chooseSoundSet (int soundSet) noexcept;
    void chooseLegatoMode (zp::LegatoMode mode) noexcept;

    zp::EngineSettings settings;
    zp::EngineChanges changes;
    int currentSoundSet = 0;
    std::array<int, 128> keyGroupOfNote;
    const PatchConfig* patch = nullptr;
    int lastControllerValue = 0;
    int previousControllerValue = 0;
    int lastPitchWheelValue = zp::PitchWheel::centre;
    int currentSemitones = 0;
    int previousSemitones = 0;
    std::vector<RetriggerRecord> retriggerRecords;
    zp::HeldNotes heldNotes;
    zp::MidiControls midiControls;
    bool anyReleaseSound = false;
    bool anyChokeGroup = false;   ///< without one, notes choke nothing and need not look
    zp::RetriggerLog ownRetriggerLog;
    zp::RetriggerLog* retriggerLog = &ownRetriggerLog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Sampler)
};
