#include "BinSampleDecoder.h"

// The two widths that nearly every container uses, as loops the compiler can vectorise.

void BinSampleDecoder::decodeMono16 (const std::uint8_t* s, int* d, int numFrames) noexcept
{
    // Byte swap of a 16-bit word, then into the top half.
    for (int i = 0; i < numFrames; ++i)
    {
        std::uint16_t w;
        std::memcpy (&w, s + 2 * i, 2);
        w = (std::uint16_t) ((w >> 8) | (w << 8));
        d[i] = (int) ((std::uint32_t) w << 16);
    }
}

void BinSampleDecoder::decodeMono24 (const std::uint8_t* s, int* d, int numFrames) noexcept
{
    // A 4-byte load per frame (the fourth byte belongs to the next frame and is masked off); the
    // last frame is read on its own so nothing past the data is touched.
    int i = 0;

    for (; i < numFrames - 1; ++i)
    {
        std::uint32_t w;
        std::memcpy (&w, s + 3 * i, 4);
        d[i] = (int) (juce::ByteOrder::swapIfLittleEndian (w) & 0xffffff00u);
    }

    for (; i < numFrames; ++i)
        d[i] = decodeWord (s + 3 * i, 24);
}
