#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

struct SampleEntry;

/** Reads a streamed sample's frames from a read-only memory mapping of the container.

    Made by BinAudioFormat::createMemoryMappedReader; maps nothing until mapEntireFile or
    mapSectionOfFile is called. After mapping it holds no mutable state while reading, so the
    streaming thread reads it without a lock while the owner keeps it alive. */
class MemoryMappedBinReader : public juce::MemoryMappedAudioFormatReader
{
public:
    /** A reader for the entry's frames in the container file, with the details (rate, width,
        length, channels) of a reader made for the same entry. */
    MemoryMappedBinReader (const juce::File& containerFile, const juce::AudioFormatReader& details, const SampleEntry& entry);
    ~MemoryMappedBinReader() override;

    /** True when every frame of the sample lies in the mapped section. */
    bool isWholeSampleMapped() const noexcept;

    /** Frames beyond the sample's end read as zeros. Returns false, with the frames zeroed, when
        the frame range is not mapped (the file is shorter than the sample's data). */
    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** Reads numFrames values of the first channel from startFrame on into dest, at their stored
        depth (the format SampleFrames::formatFor gives the width). Frames beyond the sample's end
        read as zeros. Returns false, with the values zeroed, when the range is not mapped. */
    virtual bool readStored (void* dest, juce::int64 startFrame, int numFrames) noexcept;

    /** One frame as floats; frames outside the mapped section read as zeros. */
    void getSample (juce::int64 sampleIndex, float* result) const noexcept override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MemoryMappedBinReader)
};
