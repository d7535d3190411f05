#pragma once

#include <juce_core/juce_core.h>

#include "samplebin/BinLoop.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zp
{

/** The structure of a container file as the bytes lay it out: every entry with its offsets and
    sizes, and the sample records, read the way the plug-in reads them but checked at every step.
    Nothing is decoded here; the listing, the verifier and the extractor build on it.

    The file is untrusted: a length that runs past the end of the file, a negative count or a
    sample whose data lies outside the file ends up in `problems`, never in a read. */
struct ContainerScan
{
    enum class Kind { configuration, background, picture, loops, samples, other };

    struct Entry
    {
        std::string name;            ///< cut at a zero byte, as the reader does
        Kind kind = Kind::other;
        std::string pictureKey;      ///< for pictures: the name up to the first ".png"
        juce::int64 offset = 0;      ///< of the entry's name length field
        juce::int64 payloadOffset = 0;
        juce::int64 payloadSize = 0; ///< 0 when the size is 0 or less (nothing stored)
    };

    struct Sample
    {
        std::string name;
        std::int32_t sampleRate = 0, lengthInFrames = 0, bitsPerSample = 0, dataOffset = 0;
        juce::int64 recordOffset = 0;

        juce::int64 dataBytes() const noexcept { return (juce::int64) lengthInFrames * (bitsPerSample / 8); }
    };

    juce::File file;
    juce::int64 fileSize = 0;
    std::vector<Entry> entries;
    std::vector<Sample> samples;
    bool hasSampleDirectory = false;   ///< the plug-in's "ready"
    juce::StringArray problems;        ///< structural faults, each with its byte offset

    /** Scans a file; throws ToolError only when it cannot be opened. */
    static ContainerScan of (const juce::File& file);

    /** The payload bytes of an entry (empty when it has none). */
    juce::MemoryBlock readPayload (const Entry& entry) const;

    /** The entry that wins for a kind (the last one before the directory), or null. */
    const Entry* findLast (Kind kind, const std::string& pictureKey = {}) const;

    /** The records of the "loops" entry that wins (the last one before the directory), as
        stored and unchecked; empty without one or when it is cut. */
    std::vector<zp::LoopRecord> loopRecords() const;

    /** True when the sample's frames lie inside the file and its format is one the readers know. */
    bool isSampleReadable (const Sample& s) const noexcept;

    /** Every picture entry the plug-in would decode that is not a whole PNG, with the reason.
        Such a picture must not reach JUCE's PNG loader (see PictureCheck). */
    juce::StringArray damagedPictures() const;

    static juce::String describe (Kind kind);
};

} // namespace zp
