/*
 * Decodes a sample's frames directly from mapped file memory, with no stream and no intermediate
 * buffer. The base class keeps the mapping and the range of frames it covers, and turns a frame
 * number into a pointer without a bounds check that release builds could rely on. For that reason
 * readSamples, readStored and getSample each test the range before they ask for a pointer, and
 * give zeros when the test fails. A section has to be mapped first for them to deliver audio.
 */
#include "MemoryMappedBinReader.h"

#include "BinSampleDecoder.h"
#include "SampleEntry.h"
#include "SampleFrames.h"

#include <cstring>

// The length is widened before multiplying: 400,000,000 frames of 6 bytes make 2,400,000,000
// bytes, which a 32-bit int cannot hold.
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

// The mapped range excludes its end, so a sample of 1000 frames needs an end of at least 1000. The
// map is tested first because the range means nothing without one.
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

    // Built after the clipping above, so a request that merely runs past the sample's end can
    // still pass the test below.
    const juce::Range<juce::int64> wanted (startSampleInFile, startSampleInFile + numSamples);

    // All or nothing: if frames 0 to 1000 of a longer sample are mapped, a request for 950 to 1050
    // gives silence throughout, including the 50 frames that are mapped.
    if (map == nullptr || bytesPerFrame <= 0 || ! mappedSection.contains (wanted))
    {
        // Silence rather than whatever the destination held before.
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destSamples[ch] != nullptr)
                juce::zeromem (destSamples[ch] + startOffsetInDestBuffer, sizeof (int) * (size_t) numSamples);

        return false;
    }

    zp::BinSampleDecoder::decodeFrames (static_cast<const std::uint8_t*> (sampleToPointer (startSampleInFile)),
                                    (int) bitsPerSample, (int) numChannels,
                                    destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
    return true;
}

// Success means that the frames inside the sample were mapped. A request wholly past the end
// therefore returns true with zeros, even when nothing is mapped.
bool MemoryMappedBinReader::readStored (void* dest, juce::int64 startFrame, int numFrames) noexcept
{
    if (numFrames <= 0)
        return true;

    const auto width = (std::size_t) zp::SampleFrames::bytesPerValue (zp::SampleFrames::formatFor ((int) bitsPerSample));
    auto* d = static_cast<char*> (dest);

    // Frames past the sample's end are silence.
    const auto inside = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, lengthInSamples - startFrame);
    // Offsets are in bytes: for 16-bit values and a length of 1000, 20 frames from 990 give inside
    // = 10, so 20 bytes are zeroed from byte 20 on.
    std::memset (d + (std::size_t) inside * width, 0, (std::size_t) (numFrames - inside) * width);

    if (inside <= 0)
        return true;

    const juce::Range<juce::int64> wanted (startFrame, startFrame + inside);

    if (map == nullptr || bytesPerFrame <= 0 || startFrame < 0 || ! mappedSection.contains (wanted))
    {
        // The tail is already zero, so clearing the first part leaves the whole destination
        // silent.
        std::memset (d, 0, (std::size_t) inside * width);
        return false;
    }

    // The 0 selects the first channel; with interleaved data the decoder steps over the values of
    // the others.
    zp::BinSampleDecoder::decodeStored (static_cast<const std::uint8_t*> (sampleToPointer (startFrame)), (int) bitsPerSample,
                                    (int) numChannels, 0, d, inside);
    return true;
}

// The result must have room for numChannels floats, as each one is written whether or not the
// frame is mapped.
void MemoryMappedBinReader::getSample (juce::int64 sampleIndex, float* result) const noexcept
{
    const bool mapped = map != nullptr && bytesPerFrame > 0 && mappedSection.contains (sampleIndex);
    // The distance between channels within a frame: at 24 bits, channel 1 starts 3 bytes after
    // channel 0.
    const int bytesPerValue = (int) bitsPerSample / 8;

    for (int ch = 0; ch < (int) numChannels; ++ch)
    {
        // The pointer is computed only on the mapped branch, since without a map there is no base
        // address to work from.
        result[ch] = mapped ? zp::BinSampleDecoder::decodeFloat (static_cast<const std::uint8_t*> (sampleToPointer (sampleIndex))
                                                                 + ch * bytesPerValue,
                                                             (int) bitsPerSample)
                           : 0.0f;
    }
}
