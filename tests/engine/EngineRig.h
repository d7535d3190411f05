#pragma once

#include "config/InstrumentConfig.h"
#include "engine/SampleLoader.h"
#include "engine/Sampler.h"
#include "engine/StreamingRuntime.h"
#include "engine/XFadeSamplerSound.h"
#include "engine/XFadeSamplerVoice.h"
#include "samplebin/SampleBin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

/** The sampler as its owner drives it, but around every call instead of every block: the tests
    change settings between calls, as the owner would between blocks. The owner's settings are
    handed over before each call and take the engine's own changes (a key switch choosing a sound
    set) after it, as the processor makes them lasting in its parameters; the change record is left
    for the test to take. */
class RigSampler final : public Sampler
{
public:
    explicit RigSampler (zp::EngineSettings& ownerSettings) noexcept : owned (ownerSettings) {}

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override
    {
        const Sync sync (*this);
        Sampler::noteOn (midiChannel, midiNoteNumber, velocity);
    }

    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override
    {
        const Sync sync (*this);
        Sampler::noteOff (midiChannel, midiNoteNumber, velocity, allowTailOff);
    }

    void handlePitchWheel (int midiChannel, int wheelValue) override
    {
        const Sync sync (*this);
        Sampler::handlePitchWheel (midiChannel, wheelValue);
    }

    void handleController (int midiChannel, int controllerNumber, int controllerValue) override
    {
        const Sync sync (*this);
        Sampler::handleController (midiChannel, controllerNumber, controllerValue);
    }

    template <typename SampleType>
    void renderNextBlock (juce::AudioBuffer<SampleType>& buffer, const juce::MidiBuffer& midi, int startSample, int numSamples)
    {
        const Sync sync (*this);
        Sampler::renderNextBlock (buffer, midi, startSample, numSamples);
    }

    const KeyswitchConfig* findKeyswitch (int key)
    {
        const Sync sync (*this);
        return Sampler::findKeyswitch (key);
    }

private:
    struct Sync
    {
        explicit Sync (RigSampler& s) noexcept : sampler (s) { sampler.setSettings (sampler.owned); }
        ~Sync() { sampler.owned = sampler.getSettings(); }
        RigSampler& sampler;
    };

    zp::EngineSettings& owned;
};

/** The engine without the processor: the owner's settings, a container whose samples are held in
    memory, a patch, and a sampler that plays it with those settings at each call. Tests change
    the settings directly, as the owner would from its parameters. */
struct EngineRig
{
    EngineRig();
    ~EngineRig();

    /** A mono sample held in memory. Add every sample before build(). */
    void addSample (const std::string& name, const std::vector<float>& frames, int sampleRate = 44100);

    /** A layer of the named samples, velocity from..to, fading out up to xfTo. */
    static SoundElementConfig layer (std::vector<std::string> samples, float from = 0.0f, float to = 1.0f,
                                     float xfTo = 1.0f, zp::RoundRobinMode roundRobin = zp::RoundRobinMode::off, float gainDb = 0.0f);

    /** A key group over keys from..to. */
    static KeyGroupConfig keyGroup (int from, int to, bool mono = false);

    /** A sound over keys from..to whose samples sound at their recorded pitch on centre. */
    SoundConfig& addSound (int from, int to, int centre, std::vector<SoundElementConfig> layers);

    /** Builds the sounds of the patch and numVoices voices, as patch activation does. */
    void build (int numVoices = 8, double sampleRate = 44100.0);

    /** Renders numSamples with the given MIDI (positions in samples). */
    juce::AudioBuffer<float> render (int numSamples, const juce::MidiBuffer& midi = {}, int numChannels = 2);

    XFadeSamplerVoice& voice (int index);

    /** The voices playing a note, in voice order. */
    std::vector<XFadeSamplerVoice*> activeVoices();

    zp::EngineSettings settings;
    SampleBin bin;
    zp::StreamingRuntime streaming { bin };
    PatchConfig patch;
    RigSampler sampler { settings };
    SampleLoader* loader = nullptr;  ///< the streaming loader the voices get, none by default
    std::string missingSamples;
    std::map<std::string, zp::LoopConfig> loops;   ///< by sample name, as the configuration gives them
    std::string loopProblems;
};
