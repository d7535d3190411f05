#pragma once

#include "InterpolationKernels.h"
#include "LayerState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

/** Reading a voice's layers into its mix: the inner loops of every voice. Everything here is
    inline so that the rendering code is compiled with it. */
namespace zp::LayerReading
{
namespace kernels = InterpolationKernels;

/** Layers mixed in one pass when they share a read position and increment. */
inline constexpr int maxSharedLayers = 4;

/** Samples ahead for which a cached bound is worked out: long enough to be rare, short enough
    that the allowance for rounding stays small. */
inline constexpr int safeHorizon = 1 << 14;

/** How many samples a layer can play from position before any interpolation could reach past
    frame length - 1 or the layer could end, without testing each sample. The position and step
    are exact in fixed point but are looked at here in double, so the bound keeps a generous
    allowance (2^-23 a sample) for rounding. */
inline int safeRun (double position, float increment, int length, int horizon) noexcept
{
    const auto growth = 1.0 + (double) horizon * 0x1p-23;
    const auto room = ((double) length - 1.0) / growth - position;

    if (! (room > 0.0))
        return 0;

    const auto run = std::floor (room / (double) increment) - 1.0;
    return run <= 0.0 ? 0 : (int) std::min ((double) horizon, run);
}

/** Samples the layer can safely play now, at least `needed` when its end is further away. The
    bound is kept in the layer and only worked out again when it runs short. */
inline int safeSamplesOf (LayerState& s, int needed) noexcept
{
    if (s.safeSamples < needed)
        s.safeSamples = safeRun (s.positionInFrames(), s.increment, s.length, std::max (needed, safeHorizon));

    return s.safeSamples;
}

/** Interpolates N layers that share one read position and increment (velocity layers recorded
    at one rate and started at one offset always do), so the positions are worked out once. An
    unweighted run leaves the single layer's weight to the output stage. */
template <int N, bool accumulate, bool weighted>
inline void interpolateShared (LayerState* const* states, float* mix, int numSamples) noexcept
{
    kernels::Positions p;
    auto position = states[0]->position;
    kernels::advance (position, states[0]->fixedStep(), p.position, numSamples);
    kernels::split (p, numSamples);

    kernels::interpolateStored<accumulate, weighted> (p, states[0]->frames, states[0]->format, states[0]->weight, mix, numSamples);

    for (int j = 1; j < N; ++j)
        kernels::interpolateStored<true, true> (p, states[j]->frames, states[j]->format, states[j]->weight, mix, numSamples);

    for (int j = 0; j < N; ++j)
    {
        states[j]->position = position;
        states[j]->safeSamples -= numSamples;
    }
}

/** Two voices' single layers, their position chains side by side; each voice's arithmetic is
    unchanged. */
inline void interpolatePair (LayerState& a, float* mixA, LayerState& b, float* mixB, int numSamples) noexcept
{
    kernels::Positions pa, pb;
    kernels::advancePair (a.position, a.fixedStep(), pa.position, b.position, b.fixedStep(), pb.position, numSamples);
    kernels::split (pa, numSamples);
    kernels::split (pb, numSamples);
    kernels::interpolateStored<false, false> (pa, a.frames, a.format, 1.0f, mixA, numSamples);
    kernels::interpolateStored<false, false> (pb, b.frames, b.format, 1.0f, mixB, numSamples);
    a.safeSamples -= numSamples;
    b.safeSamples -= numSamples;
}

template <bool accumulate>
inline void interpolateShared (int n, LayerState* const* states, float* mix, int numSamples) noexcept
{
    switch (n)
    {
        case 1:  interpolateShared<1, accumulate, true> (states, mix, numSamples); break;
        case 2:  interpolateShared<2, accumulate, true> (states, mix, numSamples); break;
        case 3:  interpolateShared<3, accumulate, true> (states, mix, numSamples); break;
        default: interpolateShared<4, accumulate, true> (states, mix, numSamples); break;
    }
}

/** Plays one layer sample by sample, testing its end; adds into mix. Returns the sample at which
    the layer ended, or -1 when it is still playing. */
template <typename Frames>
inline int finishLayer (LayerState& s, Frames frame, float* mix, int from, int numSamples, float weight) noexcept
{
    auto position = s.position;
    const auto step = s.fixedStep();
    const auto length = s.length;
    const auto end = LayerState::fixedFrames (length);

    for (int i = from; i < numSamples; ++i)
    {
        const auto k = (std::int64_t) (position >> 32);

        if (k + 1 < length)
        {
            const auto f = kernels::fractionOf (position);
            float a, b;
            frame.pair (k, a, b, f != 0.0f);
            mix[i] += ((1.0f - f) * a + f * b) * weight;
        }

        position += step;

        if (position >= end)
        {
            s.position = position;
            s.playing = false;
            return i;
        }
    }

    s.position = position;
    s.safeSamples = 0;
    return -1;
}

inline int finishLayer (LayerState& s, float* mix, int from, int numSamples, float weight) noexcept
{
    // A streamed layer plays every sample through here.
    return s.withPairReader ([&] (auto frames) { return finishLayer (s, frames, mix, from, numSamples, weight); });
}
} // namespace zp::LayerReading
