#pragma once

#include "config/InstrumentConfig.h"
#include "VoiceModulation.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>
#include <vector>

class SampleBin;
namespace zp { class SampleLoops; }
struct SampleEntry;
namespace zp { struct SampleLoop; }

/** One velocity layer of a playable sound: its alternative samples and its round-robin state. */
struct SoundLayer
{
    /** The sample for a new note: the first (OFF), the next in turn (CYCLE, shared by every voice
        of the sound) or one drawn at random (RANDOM, lock-free); null when the layer has no
        samples or an unknown round-robin code. Audio thread, under the sampler's lock. */
    SampleEntry* pickSample() noexcept;

    /** The loop a sample of this layer plays, or null. Without any loop in the layer, no search. */
    const zp::SampleLoop* loopOf (const SampleEntry* entry) const noexcept
    {
        for (size_t i = 0; i < loops.size(); ++i)
            if (sampleEntries[i] == entry)
                return loops[i].get();

        return nullptr;
    }

    std::vector<SampleEntry*> sampleEntries;
    std::vector<std::shared_ptr<const zp::SampleLoop>> loops;   ///< by sample, empty when none loops
    zp::RoundRobinMode roundRobinType = zp::RoundRobinMode::off;
    int lastIndex = -1;

    /** Running sums of the samples' RANDOM weights, by index of sampleEntries; empty when the
        configuration gives none (every sample weighs 1 and the draw is the plain one). */
    std::vector<double> cumulativeWeights;

    /** The configuration of the layer (velocity range, gain); owned by the active patch. */
    const SoundElementConfig* element = nullptr;
};

/** The playable form of one sound of the active patch: a key range and velocity layers whose
    samples stay in the container. Built when a patch is activated. */
class XFadeSamplerSound final : public juce::SynthesiserSound
{
public:
    /** Builds the layers and has the container load their samples. Every sample name the container
        lacks is appended to missingSamples, followed by a line break. The configuration must
        outlive the sound. Samples with a loop in `loops` are loaded whole and play it. */
    XFadeSamplerSound (const SoundConfig* config, SampleBin& sampleBin, std::string& missingSamples,
                       zp::SampleLoops* loops = nullptr);
    ~XFadeSamplerSound() override;

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int midiChannel) override;

    /** False when a sample name was missing from the container. */
    bool allSamplesFound() const noexcept { return samplesFound; }

    int getNumLayers() const noexcept { return (int) layers.size(); }
    SoundLayer& getLayer (int index) noexcept { return layers[(size_t) index]; }
    const SoundLayer& getLayer (int index) const noexcept { return layers[(size_t) index]; }

    const SoundConfig& getConfig() const noexcept { return *config; }

    /** The sound's layer value as the configuration gives it (compared by the note handling). */
    int getLayerValue() const noexcept { return config->layer; }

    /** Whether the sound's notes play to the end of their samples whatever the key does: a
        one-shot, and a release sample (its key is up already). */
    bool playsOut() const noexcept { return config->oneShot || config->triggering.startsOnRelease(); }

    /** Which of the four layer-gain parameters scales the sound, or -1 when the configured value
        lies outside them (such a sound plays at layer gain 1). */
    int getLayerGainIndex() const noexcept { return layerGainIndex; }

    /** 10^(gainDb/20) of the sound, 0 at -100 dB or lower. */
    float getGain() const noexcept { return gain; }

    /** 10^(dB/20), 0 at -100 dB or lower, and 0 for a level too large to be a float (a value
        from the configuration must never make a voice play infinities). */
    static float gainOf (float decibels) noexcept;

    /** The filter, modulation envelope and LFOs its voices play: the patch's with the sound's
        own attributes in their place (the sound's own alone until the sampler sets the patch). */
    const zp::VoiceModulation& getModulation() const noexcept { return modulation; }
    void setPatchModulation (const zp::ModulationConfig& patchModulation) noexcept
    {
        modulation = zp::VoiceModulation::from (zp::ModulationConfig::merged (patchModulation, config->modulation));
    }

    using Ptr = juce::ReferenceCountedObjectPtr<XFadeSamplerSound>;

private:
    std::vector<SoundLayer> layers;
    const SoundConfig* config;
    bool samplesFound = true;
    int layerGainIndex = -1;
    float gain = 1.0f;
    zp::VoiceModulation modulation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XFadeSamplerSound)
};
