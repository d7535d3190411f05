#pragma once

#include <juce_core/juce_core.h>

#include "BinLoop.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zp
{

/** Writes a container: named entries in the order they are added, the "loops" entry when there
    are loops, then the "samples" directory,
    then the sample data in the BIN encoding (big-endian 8/16/24-bit integers or 32-bit floats).
    The one writer of the project: the packer and the test fixtures both use it.

    Usage: add entries ("setup.xml", "background.png", "knob.png", ...) and samples in the order
    they should appear, then call writeTo (or toMemoryBlock for small containers). Sample records
    appear in the directory in the order added; their data follows the directory in the same
    order and each record's dataOffset is computed. */
class SampleBinWriter
{
public:
    /** An entry with a payload (a picture, "setup.xml", or anything else). */
    void addEntry (const std::string& name, const juce::MemoryBlock& payload);
    void addEntry (const std::string& name, const std::string& text);

    /** A mono sample from floats in -1..1; bitsPerSample 8, 16 or 24 (integer) or 32 (float). */
    void addSample (const std::string& name, int sampleRate, int bitsPerSample, const std::vector<float>& frames);

    /** A sample whose BIN bytes are given as they are (lengthInFrames frames at bitsPerSample).
        Nothing is checked: odd widths or a length that does not match the bytes are written as
        given, which is what tests of damaged containers need. */
    void addRawSample (const std::string& name, int sampleRate, int bitsPerSample, int lengthInFrames,
                       const juce::MemoryBlock& binBytes);

    /** A directory record with an explicit dataOffset and no data of its own (for records that
        share data, or tests of records pointing anywhere). */
    void addRecord (const std::string& name, int sampleRate, int bitsPerSample, int lengthInFrames, std::int32_t dataOffset);

    /** A loop for the sample added at this index (in the order samples are added). The loops go
        into one "loops" entry written last before the directory, and only when there is one, so
        a container without loops is byte for byte what it was before loops existed. */
    void addLoop (int sampleIndex, const BinLoop& loop);

    /** A "loops" record written as given, checked by nothing (for tests of damaged entries). */
    void addLoopRecord (const LoopRecord& record);

    /** Size of the container in bytes. */
    juce::int64 getTotalSize() const;

    /** The whole container as bytes; empty when it would not fit the format (data beyond
        2 GB, which a 32-bit dataOffset cannot address). */
    juce::MemoryBlock toMemoryBlock() const;

    /** Writes the container to a file, replacing it; false on failure or when it would not fit
        the format. */
    bool writeTo (const juce::File& file) const;

    /** Writes the container to a stream; false on failure or when it would not fit the format. */
    bool writeTo (juce::OutputStream& out) const;

    /** The BIN encoding of floats at a bit depth (big-endian, scaled by 2^(bits-1), rounded and
        clipped to the integer range; 32 bits as floats). Empty for other widths. */
    static juce::MemoryBlock encodeFrames (const std::vector<float>& frames, int bitsPerSample);

    /** One entry of the sequence as bytes: name length, name, payload size, payload. */
    static juce::MemoryBlock encodeEntry (const std::string& name, const juce::MemoryBlock& payload);

private:
    struct Entry { std::string name; juce::MemoryBlock payload; };
    struct Sample
    {
        std::string name;
        std::int32_t sampleRate, bitsPerSample, lengthInFrames;
        juce::MemoryBlock data;
        bool explicitOffset = false;
        std::int32_t dataOffset = 0;
    };

    bool computeOffsets (std::vector<std::int32_t>& offsets) const;
    juce::int64 entryBytes() const;

    std::vector<LoopRecord> loopRecords;

    std::vector<Entry> entries;
    std::vector<Sample> samples;
};

} // namespace zp
