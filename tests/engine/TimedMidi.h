#pragma once

// MIDI at absolute sample positions, rendered through a sampler in blocks of any sizes: for tests
// that a passage sounds the same however the host splits it.

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>
#include <vector>

namespace timedMidi
{
struct Event
{
    int at;
    juce::MidiMessage message;
};

inline Event on (int at, int key, float velocity = 1.0f) { return { at, juce::MidiMessage::noteOn (1, key, velocity) }; }
inline Event off (int at, int key) { return { at, juce::MidiMessage::noteOff (1, key) }; }
inline Event cc (int at, int controller, int value) { return { at, juce::MidiMessage::controllerEvent (1, controller, value) }; }

/** Renders numSamples of the events in blocks of the given sizes (taken in turn; none renders
    all at once). The sampler is anything with the framework's renderNextBlock. */
template <typename SamplerType>
juce::AudioBuffer<float> render (SamplerType& sampler, const std::vector<Event>& events, int numSamples,
                                 const std::vector<int>& blockSizes = {})
{
    juce::AudioBuffer<float> out (2, numSamples);
    out.clear();
    size_t turn = 0;

    for (int start = 0; start < numSamples;)
    {
        const auto size = blockSizes.empty() ? numSamples : blockSizes[turn++ % blockSizes.size()];
        const auto n = std::min (size, numSamples - start);
        juce::MidiBuffer midi;

        for (const auto& e : events)
            if (e.at >= start && e.at < start + n)
                midi.addEvent (e.message, e.at);

        sampler.renderNextBlock (out, midi, start, n);
        start += n;
    }

    return out;
}

/** Block sizes from 1 to maxSize, drawn from a fixed seed. */
inline std::vector<int> randomBlockSizes (unsigned seed, int count = 200, int maxSize = 700)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> size (1, maxSize);
    std::vector<int> sizes ((size_t) count);

    for (auto& s : sizes)
        s = size (random);

    return sizes;
}
} // namespace timedMidi
