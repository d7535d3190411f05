#include "SampleBin.h"

// Placeholder bodies so the rest of the project links until the container reader lands.

SampleEntry::SampleEntry() = default;
SampleEntry::~SampleEntry() = default;
SampleEntry::SampleEntry (SampleEntry&&) noexcept = default;
SampleEntry& SampleEntry::operator= (SampleEntry&&) noexcept = default;

DfdRingBuffer::DfdRingBuffer (int loadFrames) : audio (1, 2 * loadFrames)
{
    audio.clear();
    channel0 = audio.getWritePointer (0);
}

SampleBin::SampleBin() = default;
SampleBin::~SampleBin() = default;
