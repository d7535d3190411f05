#include "MemoryMappedBinReader.h"

#include "BinSampleDecoder.h"
#include "SampleEntry.h"

MemoryMappedBinReader::MemoryMappedBinReader (const juce::File& containerFile, const juce::AudioFormatReader& details,
                                              const SampleEntry& entry)
    : juce::MemoryMappedAudioFormatReader (containerFile, details, entry.dataOffset,
                                           (juce::int64) entry.lengthInFrames * entry.getBytesPerFrame(),
                                           entry.getBytesPerFrame())
{
    // A frame size of 0 would divide by zero in the framework's position arithmetic; the format
    // never makes a reader for such an entry.
    jassert (bytesPerFrame > 0);
}

MemoryMappedBinReader::~MemoryMappedBinReader() = default;

bool MemoryMappedBinReader::isWholeSampleMapped() const noexcept
{
    return map != nullptr && mappedSection.getStart() <= 0 && mappedSection.getEnd() >= lengthInSamples;
}

bool MemoryMappedBinReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                         juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    const juce::Range<juce::int64> wanted (startSampleInFile, startSampleInFile + numSamples);

    if (map == nullptr || bytesPerFrame <= 0 || ! mappedSection.contains (wanted))
    {
        // Silence rather than whatever the destination held before.
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destSamples[ch] != nullptr)
                juce::zeromem (destSamples[ch] + startOffsetInDestBuffer, sizeof (int) * (size_t) numSamples);

        return false;
    }

    BinSampleDecoder::decodeFrames (static_cast<const std::uint8_t*> (sampleToPointer (startSampleInFile)),
                                    (int) bitsPerSample, (int) numChannels,
                                    destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
    return true;
}

void MemoryMappedBinReader::getSample (juce::int64 sampleIndex, float* result) const noexcept
{
    const bool mapped = map != nullptr && bytesPerFrame > 0 && mappedSection.contains (sampleIndex);
    const int bytesPerValue = (int) bitsPerSample / 8;

    for (int ch = 0; ch < (int) numChannels; ++ch)
    {
        result[ch] = mapped ? BinSampleDecoder::decodeFloat (static_cast<const std::uint8_t*> (sampleToPointer (sampleIndex))
                                                                 + ch * bytesPerValue,
                                                             (int) bitsPerSample)
                           : 0.0f;
    }
}
