// A voice whose layers shape themselves: the layers on the voice's envelope are mixed together
// (those sharing a read position in one pass, as in the plain path) and shaped by it; each layer
// that gives envelope stages of its own is read alone, shaped by its own envelope and added.
// Notes without such layers never come here and keep the plain path, whose arithmetic this does
// not touch.

#include "XFadeSamplerVoice.h"

#include "LayerReading.h"
#include "LoopReading.h"

#include <algorithm>

namespace reading = zp::LayerReading;

namespace
{
/** Shapes n samples by an envelope's levels: multiplies them in, or adds them multiplied to
    the mix. */
template <bool add>
void shape (float* mix, const float* layer, const float* levels, bool constant, float constantLevel, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const auto level = constant ? constantLevel : levels[k];

        if constexpr (add)
            mix[k] += layer[k] * level;
        else
            mix[k] *= level;
    }
}
} // namespace

//==============================================================================
int XFadeSamplerVoice::mixSharedLayers (int n, bool& anyLeft) noexcept
{
    auto written = false;
    auto lastEnd = -1;
    anyLeft = false;

    for (int i = firstActiveLayer; i >= 0 && i <= lastActiveLayer;)
    {
        auto& state = layerStates[(size_t) i];

        if (! state.playing || state.envelope != nullptr)
        {
            ++i;
            continue;
        }

        if (state.ringBuffer != nullptr || state.loop != nullptr)
        {
            if (! written)
                std::fill (mix.begin(), mix.begin() + n, 0.0f);

            written = true;
            const auto end = state.loop != nullptr ? mixLoopLayer (state, n, state.weight)
                                                   : reading::finishLayer (state, mix.data(), 0, n, state.weight);

            if (end >= 0)
            {
                --playingLayers;
                lastEnd = std::max (lastEnd, end);
            }

            anyLeft = anyLeft || end < 0;
            ++i;
            continue;
        }

        auto count = 1;

        while (count < reading::maxSharedLayers && i + count <= lastActiveLayer)
        {
            const auto& next = layerStates[(size_t) (i + count)];

            if (! next.playing || next.envelope != nullptr || next.ringBuffer != nullptr || next.loop != nullptr
                || next.position != state.position || next.increment != state.increment)
                break;

            ++count;
        }

        const auto before = playingLayers;
        lastEnd = std::max (lastEnd, mixGroup (i, count, n, written));
        anyLeft = anyLeft || before - playingLayers < count;
        written = true;
        i += count;
    }

    if (! written)
        std::fill (mix.begin(), mix.begin() + n, 0.0f);

    return lastEnd;
}

int XFadeSamplerVoice::readLayerAlone (LayerState& state, int numSamples) noexcept
{
    auto* out = layerMix.data();

    if (state.loop != nullptr)
    {
        std::fill (out, out + numSamples, 0.0f);
        return reading::readLoop (state, out, numSamples, state.weight);
    }

    auto from = 0;

    if (state.ringBuffer == nullptr)
    {
        auto* states = &state;
        from = std::min (numSamples, reading::safeSamplesOf (state, numSamples));
        reading::interpolateShared<1, false, true> (&states, out, from);

        if (from == numSamples)
            return -1;
    }

    std::fill (out + from, out + numSamples, 0.0f);
    return reading::finishLayer (state, out, from, numSamples, state.weight);
}

bool XFadeSamplerVoice::renderOwnEnvelopeChunk (BlockOutput& out, int n) noexcept
{
    // A layer ends where its samples end (that sample sounds) or where its envelope finishes
    // (that sample does not); the voice's envelope runs only while a layer on it sounds.
    auto sharedLeft = false;
    const auto sharedEnd = mixSharedLayers (n, sharedLeft);
    auto sharedCount = 0;

    if (sharedLeft || sharedEnd >= 0)
    {
        auto constant = false;
        auto constantLevel = 0.0f;
        const auto produced = envelope.renderLevels (levels.data(), n, out.rate, constant, constantLevel);
        sharedCount = sharedLeft ? produced : std::min (produced, sharedEnd + 1);
        shape<false> (mix.data(), nullptr, levels.data(), constant, constantLevel, sharedCount);

        if (produced < n)
            for (int i = firstActiveLayer; i >= 0 && i <= lastActiveLayer; ++i)
                if (auto& state = layerStates[(size_t) i]; state.playing && state.envelope == nullptr)
                {
                    state.playing = false;
                    --playingLayers;
                }
    }

    std::fill (mix.begin() + sharedCount, mix.begin() + n, 0.0f);
    auto produced = sharedCount;

    for (int i = firstActiveLayer; i >= 0 && i <= lastActiveLayer; ++i)
    {
        auto& state = layerStates[(size_t) i];

        if (! state.playing || state.envelope == nullptr)
            continue;

        auto constant = false;
        auto constantLevel = 0.0f;
        const auto available = state.envelope->renderLevels (layerLevels.data(), n, out.rate, constant, constantLevel);
        const auto end = readLayerAlone (state, n);
        const auto count = end >= 0 ? std::min (available, end + 1) : available;

        shape<true> (mix.data(), layerMix.data(), layerLevels.data(), constant, constantLevel, count);
        produced = std::max (produced, count);

        if (end >= 0 || count < n)
        {
            state.playing = false;
            --playingLayers;
        }
    }

    // Each layer is shaped by its own envelope before the mix, so the voice's filter and its
    // moving gain and pan act on the shaped mix here.
    auto constant = true;

    if (modulator.isOn())
        modulateChunk (n, constant, 1.0f);

    return addChunk (out, n, produced, playingLayers <= 0, 1.0f, constant, 1.0f);
}
