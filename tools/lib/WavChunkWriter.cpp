#include "WavChunkWriter.h"

#include <cstdint>
#include <cstring>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace zp
{

namespace
{
constexpr double roundingShift = 6755399441055744.0;   // 1.5 * 2^52, as roundToInt adds it
}

WavChunkWriter::WavChunkWriter (juce::AudioFormatWriter& w, int numChannels, int chunkFrames)
    : writer (w), chunk (numChannels, chunkFrames)
{
    if (writer.isFloatingPoint())
    {
        for (int c = 0; c < numChannels; ++c)
            convertedChannels.push_back (reinterpret_cast<int*> (chunk.getWritePointer (c)));
    }
    else
    {
        converted.resize ((size_t) numChannels * (size_t) chunkFrames);

        for (int c = 0; c < numChannels; ++c)
            convertedChannels.push_back (converted.data() + (size_t) c * (size_t) chunkFrames);
    }

    convertedChannels.push_back (nullptr);   // writers read channels up to the first null
}

juce::AudioBuffer<float> WavChunkWriter::nextBlock (int n)
{
    jassert (n > 0 && n <= chunk.getNumSamples());

    if (filled + n > chunk.getNumSamples())
        flush();

    return { chunk.getArrayOfWritePointers(), chunk.getNumChannels(), filled, n };
}

bool WavChunkWriter::commit (int n)
{
    filled += n;
    return ! failed;
}

bool WavChunkWriter::flush()
{
    if (filled == 0 || failed)
        return ! failed;

    const auto n = filled;
    filled = 0;

    // A float writer takes the samples as they are, passed as integers (as the framework does).
    if (writer.isFloatingPoint())
    {
        failed = ! writer.write (const_cast<const int**> (convertedChannels.data()), n);
        return ! failed;
    }

    // The framework's float-to-integer rule (AudioFormatWriter::writeFromFloatArrays), to the bit.
    for (int c = 0; c < chunk.getNumChannels(); ++c)
    {
        const auto* source = chunk.getReadPointer (c);
        auto* dest = convertedChannels[(size_t) c];

        int i = 0;

#if defined (__SSE2__)
        // Four samples at a time through the same double arithmetic as below. The limits are
        // compared as floats: a float widens to double exactly, so the comparisons agree.
        const auto scale = _mm_set1_pd ((double) std::numeric_limits<int>::max());
        const auto shift = _mm_set1_pd (roundingShift);
        const auto lowest = _mm_set1_ps (-1.0f), highest = _mm_set1_ps (1.0f);
        const auto minInt = _mm_set1_epi32 (std::numeric_limits<int>::min());
        const auto maxInt = _mm_set1_epi32 (std::numeric_limits<int>::max());

        for (; i + 4 <= n; i += 4)
        {
            const auto f = _mm_loadu_ps (source + i);
            const auto first = _mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (f), scale), shift);
            const auto second = _mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (f, f)), scale), shift);
            // The low halves of the four doubles, in order.
            auto value = _mm_castps_si128 (_mm_shuffle_ps (_mm_castpd_ps (first), _mm_castpd_ps (second), _MM_SHUFFLE (2, 0, 2, 0)));
            const auto low = _mm_castps_si128 (_mm_cmple_ps (f, lowest));
            const auto high = _mm_castps_si128 (_mm_cmpge_ps (f, highest));
            value = _mm_or_si128 (_mm_andnot_si128 (low, value), _mm_and_si128 (low, minInt));
            value = _mm_or_si128 (_mm_andnot_si128 (high, value), _mm_and_si128 (high, maxInt));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), value);
        }
#endif

        // roundToInt's own arithmetic: the value plus 1.5 * 2^52, whose low 32 bits are the
        // rounded integer (NaN included).
        for (; i < n; ++i)
        {
            const double sample = source[i];
            const double shifted = (double) std::numeric_limits<int>::max() * sample + roundingShift;
            std::uint64_t bits;
            std::memcpy (&bits, &shifted, sizeof (bits));
            auto value = (std::int32_t) (std::uint32_t) bits;
            value = sample <= -1.0 ? std::numeric_limits<int>::min() : value;
            value = sample >= 1.0 ? std::numeric_limits<int>::max() : value;
            dest[i] = value;
        }
    }

    failed = ! writer.write (const_cast<const int**> (convertedChannels.data()), n);
    return ! failed;
}

} // namespace zp
