#include "samplebin/BinSampleDecoder.h"
#include "samplebin/SampleFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
/** The float a value decodes to, as bits, so that -0 and +0 differ. */
std::uint32_t bitsOf (float f)
{
    std::uint32_t b;
    std::memcpy (&b, &f, sizeof (b));
    return b;
}
} // namespace

TEST (StoredFrames, EveryStoredValueReadsAsTheFloatDecodeOfItsBytes)
{
    // All values of the narrow widths; for 24 and 32 bits a spread of patterns with every byte
    // value in every position, the huge floats and NaNs the decoder silences among them.
    for (const auto& [bits, numValues] : { std::pair { 8, 256 }, { 16, 65536 }, { 24, 65536 }, { 32, 65536 } })
    {
        const int width = bits / 8;
        std::vector<std::uint8_t> bytes ((size_t) (numValues * width));
        juce::Random random (bits);

        for (int v = 0; v < numValues; ++v)
            for (int b = 0; b < width; ++b)
                bytes[(size_t) (v * width + b)] = (std::uint8_t) (b == 0 ? v : b == 1 ? v >> 8 : random.nextInt (256));

        for (const auto stereo : { false, true })
        {
            const int channels = stereo ? 2 : 1;
            const int frames = numValues / channels;
            zp::SampleFrames stored (zp::SampleFrames::formatFor (bits), channels, frames);

            for (int ch = 0; ch < channels; ++ch)
                zp::BinSampleDecoder::decodeStored (bytes.data(), bits, channels, ch, stored.getWritePointer (ch), frames);

            auto mismatches = 0;

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < frames; ++i)
                    mismatches += bitsOf (stored.getSample (ch, i))
                               != bitsOf (zp::BinSampleDecoder::decodeFloat (bytes.data() + (i * channels + ch) * width, bits));

            EXPECT_EQ (mismatches, 0) << bits << "-bit " << (stereo ? "stereo" : "mono");
        }
    }
}
