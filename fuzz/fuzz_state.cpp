// Any bytes as a saved state: restored into a processor on the fixture instrument, which then
// saves again and renders a block with a note. Each input starts from the same saved state, so
// a crash reproduces from its input alone.

#include "StateFixture.h"

#include <cmath>
#include <limits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static stateFixture::Instance instance;
    static const juce::MemoryBlock baseline = instance.state();

    auto& processor = *instance.processor;
    processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
    processor.setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));

    const auto saved = instance.state();

    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 10);
    block.clear();
    processor.processBlock (block, midi);

    // A restored state is parameter values: nothing it holds may make the audio non-finite.
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (ch, i)))
                __builtin_trap();

    // Release the note so the next input starts from silence.
    midi.clear();
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    processor.processBlock (block, midi);

    juce::ignoreUnused (saved);
    return 0;
}
