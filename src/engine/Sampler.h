#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

struct PluginParameters;

/** The processor's synthesiser. (Placeholder until the engine lands.) */
class Sampler : public juce::Synthesiser
{
public:
    explicit Sampler (PluginParameters* params) noexcept : parameters (params) {}

    /** The lock the framework holds while it renders a block and handles MIDI. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    PluginParameters* parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Sampler)
};
