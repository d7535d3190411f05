#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

namespace zp
{

/** Turns BIN audio bytes (big-endian, interleaved) into the framework's reader words: integers
    left-justified into a signed 32-bit word, floats copied bit for bit in native order. The one
    place that knows the byte encoding; both readers use it. */
struct BinSampleDecoder
{
    /** True for the widths the encoding has: 8, 16, 24 (integer) and 32 (float). */
    static constexpr bool isKnownWidth (int bitsPerSample) noexcept
    {
        return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
    }

    /** One value at src. Unknown widths decode as 0, and so do floats of magnitude 16 or more,
        infinities and NaNs: a hostile or damaged file must not put such values into the mix. */
    static std::int32_t decodeWord (const std::uint8_t* src, int bitsPerSample) noexcept
    {
        std::uint32_t w = 0;

        switch (bitsPerSample)
        {
            case 8:  w = (std::uint32_t) src[0] << 24; break;
            case 16: w = ((std::uint32_t) src[0] << 24) | ((std::uint32_t) src[1] << 16); break;
            case 24: w = ((std::uint32_t) src[0] << 24) | ((std::uint32_t) src[1] << 16) | ((std::uint32_t) src[2] << 8); break;
            case 32:
                w = ((std::uint32_t) src[0] << 24) | ((std::uint32_t) src[1] << 16) | ((std::uint32_t) src[2] << 8) | (std::uint32_t) src[3];

                // Exponent field 131 and above: magnitudes of 16 (24 dB over full scale) and
                // more, infinities and NaNs. No recording holds them; garbage read as floats
                // does, and at 1e30 it would overflow the mix.
                if (((w >> 23) & 0xffu) >= 131u)
                    w = 0;

                break;
            default: break;
        }

        return (std::int32_t) w;
    }

    /** One value as a float: integers scaled by 1/2^31, floats as they are. */
    static float decodeFloat (const std::uint8_t* src, int bitsPerSample) noexcept
    {
        const auto word = decodeWord (src, bitsPerSample);

        if (bitsPerSample == 32)
        {
            float f;
            std::memcpy (&f, &word, sizeof (f));
            return f;
        }

        return (float) word * (1.0f / 2147483648.0f);
    }

    /** Decodes numFrames values of one source channel (of numSourceChannels interleaved) into
        dest, in the format SampleFrames::formatFor gives the width: 8 and 16-bit values as they
        are, 24-bit values and 32-bit floats as the floats decodeFloat gives. A channel the source
        does not have, or an unknown width, decodes as zeros. */
    static void decodeStored (const std::uint8_t* src, int bitsPerSample, int numSourceChannels, int channel,
                              void* dest, int numFrames) noexcept;

    /** Mono runs of the two common widths, written so the compiler vectorises them. */
    static void decodeMono16 (const std::uint8_t* s, int* d, int numFrames) noexcept;
    static void decodeMono24 (const std::uint8_t* s, int* d, int numFrames) noexcept;

    /** Decodes numFrames frames of numSourceChannels interleaved values into the destination
        channels from startOffset on. Destination channel i below numSourceChannels takes
        source channel i, further ones are zeroed, null ones are skipped. */
    static void decodeFrames (const std::uint8_t* src, int bitsPerSample, int numSourceChannels,
                              int* const* dest, int numDestChannels, int startOffset, int numFrames) noexcept
    {
        const int bytesPerValue = bitsPerSample / 8;
        const int stride = bytesPerValue * numSourceChannels;

        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            auto* d = dest[ch];

            if (d == nullptr)
                continue;

            d += startOffset;

            if (ch >= numSourceChannels || ! isKnownWidth (bitsPerSample))
            {
                std::memset (d, 0, sizeof (int) * (size_t) juce::jmax (0, numFrames));
                continue;
            }

            const auto* s = src + ch * bytesPerValue;

            if (numSourceChannels == 1)
            {
                switch (bitsPerSample)
                {
                    case 16: decodeMono16 (s, d, numFrames); break;
                    case 24: decodeMono24 (s, d, numFrames); break;
                    default:
                        for (int i = 0; i < numFrames; ++i, s += stride)
                            d[i] = decodeWord (s, bitsPerSample);
                        break;
                }
            }
            else
            {
                for (int i = 0; i < numFrames; ++i, s += stride)
                    d[i] = decodeWord (s, bitsPerSample);
            }
        }
    }
};

} // namespace zp
