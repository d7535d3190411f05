#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace zp
{

/** Collects rendered blocks into chunks and hands each chunk to a WAV writer in one call. The
    bytes are the framework's own: integer depths convert each sample exactly as its
    writeFromAudioSampleBuffer does, float goes through unchanged. What it saves is the framework
    allocating and clearing 16 KB of scratch memory for every block of a few hundred frames. */
class WavChunkWriter
{
public:
    /** The writer must have as many channels as the blocks; chunkFrames is at least one block. */
    WavChunkWriter (juce::AudioFormatWriter& writer, int numChannels, int chunkFrames);

    /** Room for the next block of n frames (at most chunkFrames): render into it, then call
        commit (n). Full chunks are written first. */
    juce::AudioBuffer<float> nextBlock (int n);

    /** The block handed out last holds n rendered frames; false on a write error. */
    bool commit (int n);

    /** Writes what is collected; false on a write error. */
    bool flush();

private:
    juce::AudioFormatWriter& writer;
    juce::AudioBuffer<float> chunk;
    std::vector<int> converted;
    std::vector<int*> convertedChannels;   ///< what the writer is given: the converted samples, or the chunk's floats
    int filled = 0;
    bool failed = false;
};

} // namespace zp
