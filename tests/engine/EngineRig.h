#pragma once

#include "ParameterSampler.h"

#include "config/InstrumentConfig.h"
#include "engine/SampleLoader.h"
#include "engine/Sampler.h"
#include "engine/StreamingRuntime.h"
#include "engine/XFadeSamplerSound.h"
#include "engine/XFadeSamplerVoice.h"
#include "processor/PluginParameters.h"
#include "samplebin/SampleBin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

/** The engine without the processor: the live parameters, a container whose samples are held in
    memory, a patch, and a sampler that plays it with settings read from the parameters at each
    call. Tests set parameters directly, as the host or the editor would. */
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

    PluginParameters params;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameterOwners;
    SampleBin bin;
    zp::StreamingRuntime streaming { bin };
    PatchConfig patch;
    ParameterSampler sampler { params };
    SampleLoader* loader = nullptr;  ///< the streaming loader the voices get, none by default
    std::string missingSamples;
    std::map<std::string, zp::LoopConfig> loops;   ///< by sample name, as the configuration gives them
    std::string loopProblems;
};
