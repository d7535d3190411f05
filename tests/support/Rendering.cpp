/*
 * Drives a processor block by block and copies each block into a longer buffer, moving on by the
 * frames done until the requested number is reached.
 */
#include "Rendering.h"

namespace testsupport
{
void render (juce::AudioProcessor& processor, juce::AudioBuffer<float>& into, int at, int numSamples, int blockSize,
             juce::MidiBuffer midi)
{
    const auto channels = into.getNumChannels();
    juce::AudioBuffer<float> block (channels, blockSize);

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (blockSize, numSamples - done);
        // The last block may be shorter: 600 frames in blocks of 256 give 256, 256 and 88.
        block.setSize (channels, n, false, false, true);
        block.clear();

        processor.processBlock (block, midi);
        // Also drops events the processor itself left in the buffer.
        midi.clear();

        for (int ch = 0; ch < channels; ++ch)
            into.copyFrom (ch, at + done, block, ch, 0, n);

        done += n;
    }
}
} // namespace testsupport
