#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <string>

class MemoryMappedBinReader;

/** One sample of the container's directory, with its load state. */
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

    /** The loaded frames (all of them, or the preloaded start of a streamed sample); null while
        not loaded. */
    std::unique_ptr<juce::AudioBuffer<float>> buffer;

    /** The memory-mapped reader of a streamed sample, else null. */
    std::unique_ptr<MemoryMappedBinReader> reader;

    /** Only the first preloaded frames are in memory; the rest is streamed. */
    bool streamed = false;
};
