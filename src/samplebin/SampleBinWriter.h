#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

/** Writes a container: named entries in the order they are added, then the "samples" directory,
    then the sample data in the BIN encoding (big-endian 8/16/24-bit integers or 32-bit floats).
    The one writer of the project: the packer and the test fixtures both use it. */
class SampleBinWriter
{
public:
    /** An entry with a payload (a picture, "setup.xml", or anything else). */
    void addEntry (const std::string& name, const juce::MemoryBlock& payload);
    void addEntry (const std::string& name, const std::string& text);

    /** A mono sample from floats in -1..1; bitsPerSample 8, 16 or 24 (integer) or 32 (float). */
    void addSample (const std::string& name, int sampleRate, int bitsPerSample, const std::vector<float>& frames);

    /** A sample whose BIN bytes are given as they are (lengthInFrames frames at bitsPerSample). */
    void addRawSample (const std::string& name, int sampleRate, int bitsPerSample, int lengthInFrames,
                       const juce::MemoryBlock& binBytes);

    /** The whole container as bytes. */
    juce::MemoryBlock toMemoryBlock() const;

    /** Writes the container to a file, replacing it; false on failure. */
    bool writeTo (const juce::File& file) const;

    /** The BIN encoding of floats at a bit depth (big-endian, clipped to the integer range). */
    static juce::MemoryBlock encodeFrames (const std::vector<float>& frames, int bitsPerSample);

private:
    struct Entry { std::string name; juce::MemoryBlock payload; };
    struct Sample { std::string name; std::int32_t sampleRate, bitsPerSample, lengthInFrames; juce::MemoryBlock data; };

    std::vector<Entry> entries;
    std::vector<Sample> samples;
};
