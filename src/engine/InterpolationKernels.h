#pragma once

#include "EngineConstants.h"

#include "samplebin/SampleFrames.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

/** The voice's inner loops: read positions in fixed point, split into frame and factors, and
    linear interpolation over frames at their stored depth. Kept apart from the voice so they can
    be tested and measured on their own. */
namespace zp::InterpolationKernels
{
/** Read positions of a run, split for interpolation: the integer frame and the two factors.
    Working them out in a pass of their own keeps the chain of position additions short and lets
    the splitting run four samples at a time; the arithmetic is the same as sample by sample. */
struct Positions
{
    alignas (16) std::uint64_t position[EngineConstants::renderChunk];
    alignas (16) std::int32_t frame[EngineConstants::renderChunk];
    alignas (16) float fraction[EngineConstants::renderChunk];
    alignas (16) float complement[EngineConstants::renderChunk];
};

inline void advance (std::uint64_t& position, std::uint64_t step, std::uint64_t* __restrict out, int numSamples) noexcept
{
    auto p = position;

    for (int i = 0; i < numSamples; ++i)
    {
        out[i] = p;
        p += step;
    }

    position = p;
}

/** Two chains of position additions side by side: each voice's positions as on its own, with
    one loop's overhead for both. */
inline void advancePair (std::uint64_t& positionA, std::uint64_t stepA, std::uint64_t* __restrict outA,
                  std::uint64_t& positionB, std::uint64_t stepB, std::uint64_t* __restrict outB, int numSamples) noexcept
{
    auto a = positionA, b = positionB;

    for (int i = 0; i < numSamples; ++i)
    {
        outA[i] = a;
        outB[i] = b;
        a += stepA;
        b += stepB;
    }

    positionA = a;
    positionB = b;
}

/** The fraction of a fixed-point position as a float: its top 24 bits, which a float holds exactly. */
inline float fractionOf (std::uint64_t position) noexcept
{
    return (float) (std::int32_t) ((std::uint32_t) position >> 8) * 0x1p-24f;
}

inline void split (Positions& p, int numSamples) noexcept
{
    const std::uint64_t* __restrict position = p.position;
    std::int32_t* __restrict frame = p.frame;
    float* __restrict fraction = p.fraction;
    float* __restrict complement = p.complement;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = (std::int32_t) (position[i] >> 32);
        const auto f = fractionOf (position[i]);
        frame[i] = k;
        fraction[i] = f;
        complement[i] = 1.0f - f;
    }
}

/** ((1 - f) * frame(k) + f * frame(k + 1)) [* weight], written or added to mix, from frames
    stored as T (float, or integers that storedScale turns into the floats a full-width decode
    gives). The caller guarantees that no frame past the end is read in the run.

    Integer frames are scaled once per sample, after the two products are summed: the scale is a
    power of two and no value here comes near the float range's ends, so
    (c * x0 + f * x1) * s rounds to the same bits as c * (x0 * s) + f * (x1 * s), the sum over
    the floats that whole-float storage held. */
template <bool accumulate, bool weighted, typename T = float>
inline void interpolate (const Positions& p, const T* __restrict frames, float weight, float* __restrict mix,
                  int numSamples) noexcept
{
    const std::int32_t* __restrict frame = p.frame;
    const float* __restrict fraction = p.fraction;
    const float* __restrict complement = p.complement;

    int i = 0;

#if defined (__SSE2__)
    // Four samples at a time: frames k and k + 1 lie side by side, so one load fetches both, and
    // the products, sum and scalings are the scalar loop's, lane by lane.
    if constexpr (! std::is_same_v<T, float>)
    {
        constexpr int bits = 8 * (int) sizeof (T);
        using Pair = std::conditional_t<sizeof (T) == 1, std::uint16_t, std::uint32_t>;
        const auto scale = _mm_set1_ps (storedScale<T>);
        const auto w = _mm_set1_ps (weight);

        for (; i + 4 <= numSamples; i += 4)
        {
            Pair pair[4];

            for (int j = 0; j < 4; ++j)
                std::memcpy (&pair[j], frames + frame[i + j], sizeof (Pair));

            const auto v = _mm_set_epi32 ((int) pair[3], (int) pair[2], (int) pair[1], (int) pair[0]);
            const auto x0 = _mm_cvtepi32_ps (_mm_srai_epi32 (_mm_slli_epi32 (v, 32 - bits), 32 - bits));
            const auto x1 = _mm_cvtepi32_ps (_mm_srai_epi32 (_mm_slli_epi32 (v, 32 - 2 * bits), 32 - bits));
            auto r = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_load_ps (complement + i), x0),
                                             _mm_mul_ps (_mm_load_ps (fraction + i), x1)),
                                 scale);

            if constexpr (weighted)
                r = _mm_mul_ps (r, w);

            if constexpr (accumulate)
                r = _mm_add_ps (_mm_loadu_ps (mix + i), r);

            _mm_storeu_ps (mix + i, r);
        }
    }
    else
    {
        const auto w = _mm_set1_ps (weight);

        for (; i + 4 <= numSamples; i += 4)
        {
            const auto pairs01 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (frames + frame[i])),
                                               reinterpret_cast<const __m64*> (frames + frame[i + 1]));
            const auto pairs23 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (frames + frame[i + 2])),
                                               reinterpret_cast<const __m64*> (frames + frame[i + 3]));
            const auto x0 = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
            const auto x1 = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
            auto r = _mm_add_ps (_mm_mul_ps (_mm_load_ps (complement + i), x0), _mm_mul_ps (_mm_load_ps (fraction + i), x1));

            if constexpr (weighted)
                r = _mm_mul_ps (r, w);

            if constexpr (accumulate)
                r = _mm_add_ps (_mm_loadu_ps (mix + i), r);

            _mm_storeu_ps (mix + i, r);
        }
    }
#endif

    for (; i < numSamples; ++i)
    {
        const auto k = frame[i];
        float v;

        if constexpr (std::is_same_v<T, float>)
            v = complement[i] * frames[k] + fraction[i] * frames[k + 1];
        else
            v = (complement[i] * (float) frames[k] + fraction[i] * (float) frames[k + 1]) * storedScale<T>;

        if constexpr (weighted)
            v *= weight;

        if constexpr (accumulate)
            v = mix[i] + v;

        mix[i] = v;
    }
}

/** interpolate over frames of a runtime stored format. */
template <bool accumulate, bool weighted>
inline void interpolateStored (const Positions& p, const void* frames, SampleFrames::Format format, float weight,
                        float* __restrict mix, int numSamples) noexcept
{
    withStoredType (format, [&] (auto t) {
        using T = decltype (t);
        interpolate<accumulate, weighted, T> (p, static_cast<const T*> (frames), weight, mix, numSamples);
    });
}

} // namespace zp::InterpolationKernels
