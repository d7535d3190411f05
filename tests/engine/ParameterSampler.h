#pragma once

#include "engine/Sampler.h"
#include "processor/PluginParameters.h"
#include "processor/SettingsFromParameters.h"

/** The sampler as the processor drives it, with the host parameters read into its settings and
    its own changes written back, but around every call instead of every block: the tests set
    parameters between calls, as the host or the editor would between blocks. */
class ParameterSampler final : public Sampler
{
public:
    explicit ParameterSampler (PluginParameters& p) noexcept : parameters (p) {}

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

    /** The host's tempo the processor would read from the play head, 0 none. */
    double tempoBpm = 0.0;

    const KeyswitchConfig* findKeyswitch (int key)
    {
        setSettings (zp::settingsFrom (parameters));
        return Sampler::findKeyswitch (key);
    }

private:
    struct Sync
    {
        explicit Sync (ParameterSampler& s) noexcept : sampler (s)
        {
            auto settings = zp::settingsFrom (sampler.parameters);
            settings.tempoBpm = sampler.tempoBpm;
            sampler.setSettings (settings);
        }
        ~Sync() { zp::writeChanges (sampler.takeChanges(), sampler.parameters); }
        ParameterSampler& sampler;
    };

    PluginParameters& parameters;
};
