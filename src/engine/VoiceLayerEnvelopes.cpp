// A voice whose layers shape themselves: a layer that gives envelope stages of its own is read
// alone, multiplied by its own envelope's levels (the others by the voice's) and mixed. Notes
// without such layers never come here and keep the shared-envelope path, whose arithmetic this
// does not touch.

#include "XFadeSamplerVoice.h"

#include "LayerReading.h"
#include "LoopReading.h"

#include <algorithm>

using namespace zp::LayerReading;

namespace
{
/** Levels for numSamples from an envelope, written out even where it holds one level; returns
    how many it produced. */
int levelsOf (SegmentEnvelope& envelope, float* levels, int numSamples, float rate) noexcept
{
    auto constant = false;
    auto constantLevel = 0.0f;
    const auto produced = envelope.renderLevels (levels, numSamples, rate, constant, constantLevel);

    if (constant)
        std::fill (levels, levels + produced, constantLevel);

    return produced;
}
} // namespace

//==============================================================================
int XFadeSamplerVoice::readLayerAlone (LayerState& state, int numSamples) noexcept
{
    auto* out = layerMix.data();

    if (state.loop != nullptr)
    {
        std::fill (out, out + numSamples, 0.0f);
        return readLoop (state, out, numSamples, state.weight);
    }

    auto from = 0;

    if (state.ringBuffer == nullptr)
    {
        auto* states = &state;
        from = std::min (numSamples, safeSamplesOf (state, numSamples));
        interpolateShared<1, false, true> (&states, out, from);

        if (from == numSamples)
            return -1;
    }

    std::fill (out + from, out + numSamples, 0.0f);
    return finishLayer (state, out, from, numSamples, state.weight);
}

bool XFadeSamplerVoice::renderOwnEnvelopeChunk (BlockOutput& out, int n) noexcept
{
    auto followsVoice = false;

    for (int i = firstActiveLayer; i >= 0 && i <= lastActiveLayer; ++i)
        followsVoice = followsVoice || (layerStates[(size_t) i].playing && layerStates[(size_t) i].envelope == nullptr);

    // The voice's envelope runs while a layer follows it; after that nothing reads it.
    const auto voiceLevels = followsVoice ? levelsOf (envelope, levels.data(), n, out.rate) : 0;

    std::fill (mix.begin(), mix.begin() + n, 0.0f);
    auto produced = 0;

    for (int i = firstActiveLayer; i >= 0 && i <= lastActiveLayer; ++i)
    {
        auto& state = layerStates[(size_t) i];

        if (! state.playing)
            continue;

        const auto* shape = levels.data();
        auto available = voiceLevels;

        if (state.envelope != nullptr)
        {
            available = levelsOf (*state.envelope, layerLevels.data(), n, out.rate);
            shape = layerLevels.data();
        }

        // A layer ends where its samples end (that sample sounds) or where its envelope
        // finishes (that sample does not).
        const auto end = readLayerAlone (state, n);
        const auto count = end >= 0 ? std::min (available, end + 1) : available;

        for (int k = 0; k < count; ++k)
            mix[(size_t) k] += layerMix[(size_t) k] * shape[k];

        produced = std::max (produced, count);

        if (end >= 0 || count < n)
        {
            state.playing = false;
            --playingLayers;
        }
    }

    out.output.add (mix.data(), 1.0f, levels.data(), true, 1.0f, produced);

    if (playingLayers <= 0)
    {
        stopNow();
        return false;
    }

    out.output.advance (n);
    return true;
}
