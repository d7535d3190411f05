#include "BinSampleDecoder.h"

#include "SampleFrames.h"
namespace zp
{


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

void BinSampleDecoder::decodeStored (const std::uint8_t* src, int bitsPerSample, int numSourceChannels, int channel,
                                     void* dest, int numFrames) noexcept
{
    if (numFrames <= 0)
        return;

    const auto format = SampleFrames::formatFor (bitsPerSample);

    if (! isKnownWidth (bitsPerSample) || channel < 0 || channel >= numSourceChannels)
    {
        std::memset (dest, 0, (size_t) numFrames * (size_t) SampleFrames::bytesPerValue (format));
        return;
    }

    const int bytesPerValue = bitsPerSample / 8;
    const int stride = bytesPerValue * numSourceChannels;
    const auto* s = src + channel * bytesPerValue;

    switch (bitsPerSample)
    {
        case 8:
        {
            auto* d = static_cast<std::int8_t*> (dest);

            for (int i = 0; i < numFrames; ++i)
                d[i] = (std::int8_t) s[i * stride];

            break;
        }

        case 16:
        {
            auto* d = static_cast<std::int16_t*> (dest);

            if (stride == 2)
            {
                for (int i = 0; i < numFrames; ++i)
                {
                    std::uint16_t w;
                    std::memcpy (&w, s + 2 * i, 2);
                    d[i] = (std::int16_t) (std::uint16_t) ((w >> 8) | (w << 8));
                }
            }
            else
            {
                for (int i = 0; i < numFrames; ++i)
                    d[i] = (std::int16_t) (std::uint16_t) (((unsigned) s[i * stride] << 8) | s[i * stride + 1]);
            }

            break;
        }

        case 24:
        {
            // The word decode's value, scaled as a full-width integer is: 2^-31 of the word.
            auto* d = static_cast<float*> (dest);
            int i = 0;

            if (stride == 3)
            {
                // A 4-byte load per frame, the fourth byte masked off; the last frame on its own
                // so nothing past the data is touched.
                for (; i < numFrames - 1; ++i)
                {
                    std::uint32_t w;
                    std::memcpy (&w, s + 3 * i, 4);
                    d[i] = (float) (std::int32_t) (juce::ByteOrder::swapIfLittleEndian (w) & 0xffffff00u) * (1.0f / 2147483648.0f);
                }
            }

            for (; i < numFrames; ++i)
                d[i] = decodeFloat (s + i * stride, 24);

            break;
        }

        default:
        {
            auto* d = static_cast<float*> (dest);

            for (int i = 0; i < numFrames; ++i)
                d[i] = decodeFloat (s + i * stride, 32);

            break;
        }
    }
}

} // namespace zp
