/*
 * Decides whether a directory record's numbers describe decodable frames and how wide each frame
 * is.
 */
#include "SampleEntry.h"

#include "MemoryMappedBinReader.h"

// Defaulted here because destroying the reader's unique_ptr needs the complete
// MemoryMappedBinReader type.
SampleEntry::SampleEntry() = default;
SampleEntry::~SampleEntry() = default;
SampleEntry::SampleEntry (SampleEntry&&) noexcept = default;
SampleEntry& SampleEntry::operator= (SampleEntry&&) noexcept = default;

bool SampleEntry::isDecodable() const noexcept
{
    const bool knownWidth = bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
    return knownWidth && sampleRate > 0 && numChannels > 0 && numChannels <= 2 && dataOffset >= 0;
}

int SampleEntry::getBytesPerFrame() const noexcept
{
    // Two channels at 24 bits give 2 * 3 = 6.
    return isDecodable() ? numChannels * (bitsPerSample / 8) : 0;
}
