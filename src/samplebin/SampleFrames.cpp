#include "SampleFrames.h"

#include <cstdint>
#include <cstring>
namespace zp
{


#if defined (__linux__)
 #include <sys/mman.h>
#endif

namespace
{
/** Asks for huge pages inside a large block. Loading is bound by the first touch of new memory,
    and with 2 MB pages the kernel takes one fault where it took 512. Only the whole huge pages
    inside the block are marked, so no page reaches past it and nothing is held that the frames
    do not use. */
void preferHugePages ([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) noexcept
{
#if defined (__linux__) && defined (MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = (std::uintptr_t) 2 << 20;
    const auto begin = ((std::uintptr_t) start + hugePage - 1) & ~(hugePage - 1);
    const auto end = ((std::uintptr_t) start + bytes) & ~(hugePage - 1);

    if (end > begin)
        madvise ((void*) begin, end - begin, MADV_HUGEPAGE);   // advice only: failure changes nothing
#endif
}
} // namespace

SampleFrames::SampleFrames (Format f, int channels, int frames)
    : format (f), numChannels (juce::jmax (0, channels)), numFrames (juce::jmax (0, frames))
{
    // At least one byte, so an empty sample still has a valid pointer.
    data.malloc (juce::jmax ((std::size_t) 1, getSizeInBytes()));
    preferHugePages (data.get(), getSizeInBytes());
}

SampleFrames::SampleFrames (const juce::AudioBuffer<float>& source)
    : SampleFrames (Format::float32, source.getNumChannels(), source.getNumSamples())
{
    for (int ch = 0; ch < numChannels; ++ch)
        std::memcpy (getWritePointer (ch), source.getReadPointer (ch), sizeof (float) * (std::size_t) numFrames);
}

float SampleFrames::getSample (int ch, int index) const noexcept
{
    jassert (ch >= 0 && ch < numChannels && index >= 0 && index < numFrames);
    return withStoredType (format, [&] (auto t) {
        using T = decltype (t);
        return storedToFloat (static_cast<const T*> (getReadPointer (ch))[index]);
    });
}

void SampleFrames::readFloats (int ch, int start, int count, float* dest) const noexcept
{
    jassert (ch >= 0 && ch < numChannels && start >= 0 && count >= 0 && start + count <= numFrames);
    withStoredType (format, [&] (auto t) {
        using T = decltype (t);
        const auto* s = static_cast<const T*> (getReadPointer (ch)) + start;

        for (int i = 0; i < count; ++i)
            dest[i] = storedToFloat (s[i]);
    });
}

juce::AudioBuffer<float> SampleFrames::toFloatBuffer() const
{
    juce::AudioBuffer<float> out (numChannels, numFrames);

    for (int ch = 0; ch < numChannels; ++ch)
        readFloats (ch, 0, numFrames, out.getWritePointer (ch));

    return out;
}

void SampleFrames::clear() noexcept
{
    std::memset (data.get(), 0, getSizeInBytes());
}

void SampleFrames::clear (int start, int count) noexcept
{
    start = juce::jlimit (0, numFrames, start);
    count = juce::jlimit (0, numFrames - start, count);
    const auto width = (std::size_t) bytesPerValue (format);

    for (int ch = 0; ch < numChannels; ++ch)
        std::memset (static_cast<char*> (getWritePointer (ch)) + (std::size_t) start * width, 0, (std::size_t) count * width);
}

} // namespace zp
