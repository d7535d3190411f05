#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
/** Renders numSamples through a prepared processor into the buffer from sample `at` on, in
    cleared blocks of at most blockSize frames with the buffer's channel count, as a host calls
    it. The MIDI goes to the first block. */
void render (juce::AudioProcessor&, juce::AudioBuffer<float>& into, int at, int numSamples, int blockSize,
             juce::MidiBuffer midi = {});
} // namespace testsupport
