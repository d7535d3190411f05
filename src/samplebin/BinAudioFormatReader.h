#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cstdint>

struct SampleEntry;
namespace zp { class SampleFrames; }

/** Reads one container sample's frames through the container's shared input stream.

    The reader neither owns nor deletes the stream (the framework's owned input stays null), so
    one stream serves every sample. It lives for one load. Frames beyond the sample's end, and
    bytes the file does not hold, read as zeros. */
class BinAudioFormatReader : public juce::AudioFormatReader
{
public:
    /** The scratch buffer's size in bytes: a multiple of every frame size the encoding has. */
    static constexpr int scratchBytes = 5760 * 12;

    /** Takes the format details from the entry; an entry of null gives an invalid reader. */
    BinAudioFormatReader (juce::InputStream* sharedStream, const SampleEntry* entry);
    ~BinAudioFormatReader() override;

    /** True when the entry exists and has a positive rate, a channel and a known width (8, 16,
        24 or 32 bits) with a data offset that is not negative. */
    bool isValid() const noexcept;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** Reads numFrames frames from startFrame into the frames from destStart on, at their stored
        depth (dest must have the format SampleFrames::formatFor gives the entry's width, and the
        range must lie inside it). Bytes the file does not hold, and frames past the sample's
        end, read as zeros. */
    void readStored (zp::SampleFrames& dest, int destStart, juce::int64 startFrame, int numFrames);

private:
    /** Reads numFrames frames from startFrame through the scratch buffer, a chunk at a time, and
        hands each chunk's bytes to decode (bytes, frames); bytes the file does not have read as zero. */
    template <typename Decode>
    void readInChunks (juce::int64 startFrame, int numFrames, Decode&& decode);

    juce::InputStream* stream;
    const SampleEntry* entry;
    std::array<std::uint8_t, (size_t) scratchBytes> scratch {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BinAudioFormatReader)
};
