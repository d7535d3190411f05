#pragma once

#include "SampleFrames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <string>

class MemoryMappedBinReader;

/** One sample of the container's directory, with its load state.

    The numbers come from an untrusted file. Reading the directory leaves them as recorded except
    lengthInFrames, which is never negative and never more frames than the whole file could hold
    at the sample's width, so a loaded buffer is bounded by the file's size. */
struct SampleEntry
{
    SampleEntry();
    ~SampleEntry();
    SampleEntry (SampleEntry&&) noexcept;
    SampleEntry& operator= (SampleEntry&&) noexcept;

    std::string name;
    std::int32_t sampleRate = 0;
    std::int32_t bitsPerSample = 0;
    std::int32_t lengthInFrames = 0;
    std::int32_t dataOffset = 0;
    std::int32_t numChannels = 1;

    /** The loaded frames (all of them, or the preloaded start of a streamed sample) at their
        stored depth (SampleFrames::formatFor the width); null while not loaded. An entry that
        cannot be decoded (see isDecodable) loads as lengthInFrames zeros. */
    std::unique_ptr<zp::SampleFrames> buffer;

    /** The memory-mapped reader of a streamed sample, else null. */
    std::unique_ptr<MemoryMappedBinReader> reader;

    /** Only the first preloaded frames are in memory; the rest is streamed. */
    bool streamed = false;

    /** True when the frames can be decoded: a positive rate, 8, 16, 24 or 32 bits, a channel
        and a data offset that is not negative. Other entries play silence; a voice must not
        derive a playback increment from a rate that is not positive. */
    bool isDecodable() const noexcept;

    /** Bytes per frame of the BIN encoding (channels x bytes per value), 0 when not decodable. */
    int getBytesPerFrame() const noexcept;

    JUCE_DECLARE_NON_COPYABLE (SampleEntry)
};
