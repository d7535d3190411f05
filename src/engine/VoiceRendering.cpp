// A voice's rendering: each block in chunks, each chunk mixed from the playing layers (side by
// side with another voice where both play a single layer from memory), then shaped by the
// envelope and added to the output.

#include "XFadeSamplerVoice.h"

#include "LayerReading.h"
#include "LoopReading.h"
#include "XFadeSamplerSound.h"

#include <algorithm>

namespace reading = zp::LayerReading;

//==============================================================================
int XFadeSamplerVoice::mixGroup (int first, int count, int numSamples, bool accumulate) noexcept
{
    LayerState* group[reading::maxSharedLayers] {};
    auto run = numSamples;

    for (int j = 0; j < count; ++j)
    {
        group[j] = &layerStates[(size_t) (first + j)];
        run = std::min (run, reading::safeSamplesOf (*group[j], numSamples));
    }

    if (accumulate)
        reading::interpolateShared<true> (count, group, mix.data(), run);
    else
        reading::interpolateShared<false> (count, group, mix.data(), run);

    if (run == numSamples)
        return -1;

    if (! accumulate)
        std::fill (mix.begin() + run, mix.begin() + numSamples, 0.0f);

    auto lastEnd = -1;

    for (int j = 0; j < count; ++j)
    {
        const auto end = reading::finishLayer (*group[j], mix.data(), run, numSamples, group[j]->weight);

        if (end >= 0)
        {
            --playingLayers;
            lastEnd = std::max (lastEnd, end);
        }
    }

    return lastEnd;
}

LayerState* XFadeSamplerVoice::singleWholeLayer() noexcept
{
    if (sound == nullptr || playingLayers != 1 || layerEnvelopesOn)
        return nullptr;

    for (int i = firstActiveLayer; i <= lastActiveLayer; ++i)
    {
        auto& state = layerStates[(size_t) i];

        if (state.playing)
            return state.ringBuffer == nullptr && state.loop == nullptr ? &state : nullptr;
    }

    return nullptr;
}

bool XFadeSamplerVoice::canRenderPaired() noexcept
{
    return ! modulator.isOn() && singleWholeLayer() != nullptr;
}

int XFadeSamplerVoice::mixSingleLayer (LayerState& state, int from, int numSamples) noexcept
{
    // The only layer sounding: it is mixed unweighted and its weight becomes the first factor of
    // the output stage, which gives the same products in the same order.
    mixWeight = state.weight;

    if (state.ringBuffer == nullptr)
    {
        auto* states = &state;
        const auto run = std::min (numSamples - from, reading::safeSamplesOf (state, numSamples - from));
        reading::interpolateShared<1, false, false> (&states, mix.data() + from, run);
        from += run;

        if (from == numSamples)
            return -1;
    }

    std::fill (mix.begin() + from, mix.begin() + numSamples, 0.0f);
    const auto end = reading::finishLayer (state, mix.data(), from, numSamples, 1.0f);
    playingLayers -= end >= 0 ? 1 : 0;
    return end;
}

int XFadeSamplerVoice::mixLoopLayer (LayerState& s, int numSamples, float weight) noexcept
{
    return reading::readLoop (s, mix.data(), numSamples, weight);
}

int XFadeSamplerVoice::mixLayers (int numSamples) noexcept
{
    mixWeight = 1.0f;

    if (playingLayers == 1)
    {
        for (int i = firstActiveLayer; i <= lastActiveLayer; ++i)
        {
            auto& state = layerStates[(size_t) i];

            if (! state.playing)
                continue;

            if (state.loop == nullptr)
                return mixSingleLayer (state, 0, numSamples);

            std::fill (mix.begin(), mix.begin() + numSamples, 0.0f);
            const auto end = mixLoopLayer (state, numSamples, state.weight);
            playingLayers -= end >= 0 ? 1 : 0;
            return end;
        }
    }

    auto written = false;
    auto lastEnd = -1;

    for (int i = firstActiveLayer; i <= lastActiveLayer;)
    {
        auto& state = layerStates[(size_t) i];

        if (! state.playing)
        {
            ++i;
            continue;
        }

        if (state.ringBuffer != nullptr || state.loop != nullptr)
        {
            if (! written)
                std::fill (mix.begin(), mix.begin() + numSamples, 0.0f);

            written = true;
            const auto end = state.loop != nullptr ? mixLoopLayer (state, numSamples, state.weight)
                                                   : reading::finishLayer (state, mix.data(), 0, numSamples, state.weight);

            if (end >= 0)
            {
                --playingLayers;
                lastEnd = std::max (lastEnd, end);
            }

            ++i;
            continue;
        }

        auto count = 1;

        while (count < reading::maxSharedLayers && i + count <= lastActiveLayer)
        {
            const auto& next = layerStates[(size_t) (i + count)];

            if (! next.playing || next.ringBuffer != nullptr || next.loop != nullptr || next.position != state.position
                || next.increment != state.increment)
                break;

            ++count;
        }

        lastEnd = std::max (lastEnd, mixGroup (i, count, numSamples, written));
        written = true;
        i += count;
    }

    return playingLayers == 0 ? lastEnd : -1;
}

bool XFadeSamplerVoice::beginBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples,
                                    BlockOutput& out) noexcept
{
    if (sound == nullptr)
        return false;

    // Nothing in the active range can sound any more (the layers there have ended, or no layer
    // has weight in velocity mode): the voice is free for other notes.
    if (playingLayers <= 0)
    {
        stopNow();
        return false;
    }

    if (numSamples <= 0)
        return false;

    // The settings are read once per block: changes take effect at block boundaries.
    const auto& p = settings;
    const auto gainIndex = sound->getLayerGainIndex();
    const auto layerGain = gainIndex >= 0 ? p.layerGain[(size_t) gainIndex] : 1.0f;
    const auto gain = layerGain * p.gain * context.keyGroup.gain * context.keyGroup.bevelFactor * context.level;
    const auto pan = zp::VoiceOutput::Pan::of (p.pan + context.keyGroup.pan);

    if (! out.output.begin (outputBuffer, startSample, soundGain, soundPan, gain, pan))
        return false;

    out.rate = (float) getSampleRate();

    if (streamingOn)
        requestStreamingLoads (numSamples);

    return true;
}

// The chunk's mix is complete here and not yet shaped: per-voice processing of the mix goes in
// before the envelope and the output stage.
bool XFadeSamplerVoice::finishChunk (BlockOutput& out, int n, int layersEnd) noexcept
{
    auto constant = false;
    auto constantLevel = 0.0f;
    const auto produced = envelope.renderLevels (levels.data(), n, out.rate, constant, constantLevel);

    // Samples up to the one where the last layer ended are produced; an envelope that finishes
    // does not produce the sample where it finishes.
    const auto count = layersEnd >= 0 ? std::min (produced, layersEnd + 1) : produced;

    if (modulator.isOn())
        modulateChunk (n, constant, constantLevel);

    return addChunk (out, n, count, count < n || layersEnd >= 0, mixWeight, constant, constantLevel);
}

void XFadeSamplerVoice::modulateChunk (int n, bool& constant, float constantLevel) noexcept
{
    // Every layer of the voice shares the filter's settings and the filter is linear, so
    // filtering the layers' sum once is the same as filtering each layer and adding them,
    // at a quarter of the cost with four layers.
    if (modulator.cutsChunks())
        modulator.filter (mix.data(), n);
    else
        modulator.filterChunk (mix.data(), n, settings.tempoBpm);

    if (modulator.shapesLevels())
    {
        if (constant)
            std::fill (levels.begin(), levels.begin() + n, constantLevel);

        constant = false;
        modulator.shapeLevels (levels.data(), levelsLeft.data(), levelsRight.data(), n);
    }

    if (modulator.cutsChunks())
        modulator.advance (n);
}

void XFadeSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    BlockOutput out;

    if (! beginBlock (outputBuffer, startSample, numSamples, out))
        return;

    if (modulator.isOn())
    {
        renderModulated (out, numSamples);
        return;
    }

    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, zp::EngineConstants::renderChunk);

        if (! renderChunk (out, n))
            return;

        numSamples -= n;
    }
}

void XFadeSamplerVoice::renderModulated (BlockOutput& out, int numSamples) noexcept
{
    // Where the pitch or the level moves, chunks end at the control points, so the steps and the
    // ramps change on the same samples whatever the host's blocks; a filter alone changes its
    // coefficients at those points inside whole chunks.
    const auto cut = modulator.cutsChunks();

    while (numSamples > 0)
    {
        if (cut && ! layerEnvelopesOn)
            if (auto* layer = singleWholeLayer())
            {
                const auto n = std::min (numSamples, zp::EngineConstants::renderChunk);

                if (! finishModulatedRuns (out, *layer, n))
                    return;

                numSamples -= n;
                continue;
            }

        if (cut && modulator.isUpdateDue())
        {
            modulator.update (settings.tempoBpm);

            if (modulator.movesPitch())
                applyPitchModulation();
        }

        const auto whole = std::min (numSamples, zp::EngineConstants::renderChunk);
        const auto n = cut ? modulator.chunkLength (whole) : whole;

        if (! renderChunk (out, n))
            return;

        numSamples -= n;
    }
}

bool XFadeSamplerVoice::finishModulatedRuns (BlockOutput& out, LayerState& layer, int n) noexcept
{
    // One layer from memory, the commonest case: the chunk is mixed, filtered and shaped in runs
    // between the control points, and the envelope and the output stage take it whole, which
    // saves each run their fixed costs. The arithmetic per sample is that of 32-sample chunks.
    auto constant = false;
    auto constantLevel = 0.0f;
    const auto produced = envelope.renderLevels (levels.data(), n, out.rate, constant, constantLevel);
    const auto shapes = modulator.shapesLevels();

    if (shapes && constant)
    {
        std::fill (levels.begin(), levels.begin() + n, constantLevel);
        constant = false;
    }

    auto layersEnd = -1;

    for (int from = 0; from < n && layersEnd < 0;)
    {
        if (modulator.isUpdateDue())
        {
            modulator.update (settings.tempoBpm);

            if (modulator.movesPitch())
                applyPitchModulation();
        }

        const auto length = modulator.chunkLength (n - from);
        layersEnd = mixSingleLayer (layer, from, from + length);
        modulator.filter (mix.data() + from, length);

        if (shapes)
            modulator.shapeLevels (levels.data() + from, levelsLeft.data() + from, levelsRight.data() + from, length);

        modulator.advance (length);
        from += length;
    }

    const auto count = layersEnd >= 0 ? std::min (produced, layersEnd + 1) : produced;
    return addChunk (out, n, count, count < n || layersEnd >= 0, mixWeight, constant, constantLevel);
}

void XFadeSamplerVoice::renderPair (XFadeSamplerVoice& a, XFadeSamplerVoice& b, juce::AudioBuffer<float>& outputBuffer,
                                    int startSample, int numSamples)
{
    // A modulated voice cuts its chunks at its own control points; the two render one by one.
    if (a.modulator.isOn() || b.modulator.isOn())
    {
        a.renderNextBlock (outputBuffer, startSample, numSamples);
        b.renderNextBlock (outputBuffer, startSample, numSamples);
        return;
    }

    BlockOutput outA, outB;
    auto liveA = a.beginBlock (outputBuffer, startSample, numSamples, outA);
    auto liveB = b.beginBlock (outputBuffer, startSample, numSamples, outB);

    while (numSamples > 0 && (liveA || liveB))
    {
        const auto n = std::min (numSamples, zp::EngineConstants::renderChunk);
        auto* layerA = liveA ? a.singleWholeLayer() : nullptr;
        auto* layerB = liveB ? b.singleWholeLayer() : nullptr;

        if (layerA != nullptr && layerB != nullptr)
        {
            a.mixWeight = layerA->weight;
            b.mixWeight = layerB->weight;
            const auto run = std::min ({ n, reading::safeSamplesOf (*layerA, n), reading::safeSamplesOf (*layerB, n) });
            reading::interpolatePair (*layerA, a.mix.data(), *layerB, b.mix.data(), run);

            const auto endA = run == n ? -1 : a.mixSingleLayer (*layerA, run, n);
            const auto endB = run == n ? -1 : b.mixSingleLayer (*layerB, run, n);

            // Each voice adds its chunk in voice order, as when they render one after the other.
            liveA = a.finishChunk (outA, n, endA);
            liveB = b.finishChunk (outB, n, endB);
        }
        else
        {
            if (liveA)
                liveA = a.renderChunk (outA, n);

            if (liveB)
                liveB = b.renderChunk (outB, n);
        }

        numSamples -= n;
    }
}
