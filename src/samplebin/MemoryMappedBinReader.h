#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

struct SampleEntry;

/** Reads a streamed sample's frames from a read-only memory mapping of the container.
    (Placeholder until the readers land.) */
class MemoryMappedBinReader : public juce::MemoryMappedAudioFormatReader
{
public:
    using juce::MemoryMappedAudioFormatReader::MemoryMappedAudioFormatReader;
};
