#include "XFadeSamplerVoice.h"

#include "XFadeSamplerSound.h"

#include "processor/PluginParameters.h"
#include "samplebin/SampleBin.h"

#include <algorithm>
#include <cmath>

namespace
{
/** How many samples a layer can play from position before any interpolation could reach past
    frame length - 1 or the layer could end, without testing each sample. Positions accumulate
    in float, and each addition can round up by at most one part in 2^24, so the bound allows for
    that growth over the whole run. */
int safeRun (float position, float increment, int length, int numSamples) noexcept
{
    const auto growth = 1.0 + (double) numSamples * 0x1p-23;
    const auto room = ((double) length - 1.0) / growth - (double) position;

    if (! (room > 0.0))
        return 0;

    const auto run = std::floor (room / (double) increment) - 1.0;
    return run <= 0.0 ? 0 : (int) std::min ((double) numSamples, run);
}

/** Interpolates N layers that share one read position and increment (velocity layers recorded
    at one rate and started at one offset always do), so the index and fraction are computed
    once per sample. The caller guarantees that no frame past the end is read in the run. */
template <int N, bool accumulate>
void interpolateShared (LayerState* const* states, float* __restrict mix, int numSamples) noexcept
{
    const float* frames[N];
    float weights[N];

    for (int j = 0; j < N; ++j)
    {
        frames[j] = states[j]->frames;
        weights[j] = states[j]->weight;
    }

    auto position = states[0]->position;
    const auto increment = states[0]->increment;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = (int) position;
        const auto f = position - (float) k;
        const auto g = 1.0f - f;

        auto acc = ((g * frames[0][k] + f * frames[0][k + 1]) * weights[0]);

        if constexpr (accumulate)
            acc = mix[i] + acc;

        for (int j = 1; j < N; ++j)
            acc += (g * frames[j][k] + f * frames[j][k + 1]) * weights[j];

        mix[i] = acc;
        position += increment;
    }

    for (int j = 0; j < N; ++j)
        states[j]->position = position;
}

template <bool accumulate>
void interpolateShared (int n, LayerState* const* states, float* mix, int numSamples) noexcept
{
    switch (n)
    {
        case 1:  interpolateShared<1, accumulate> (states, mix, numSamples); break;
        case 2:  interpolateShared<2, accumulate> (states, mix, numSamples); break;
        case 3:  interpolateShared<3, accumulate> (states, mix, numSamples); break;
        default: interpolateShared<4, accumulate> (states, mix, numSamples); break;
    }
}

/** Plays one layer sample by sample, testing its end; adds into mix. Returns the sample at which
    the layer ended, or -1 when it is still playing. */
int finishLayer (LayerState& s, float* mix, int from, int numSamples) noexcept
{
    auto position = s.position;
    const auto increment = s.increment;
    const auto length = s.length;
    const auto weight = s.weight;

    for (int i = from; i < numSamples; ++i)
    {
        const auto k = (int) position;

        if (k + 1 < length)
        {
            const auto f = position - (float) k;
            mix[i] += ((1.0f - f) * s.frame (k) + f * s.frame (k + 1)) * weight;
        }

        position += increment;

        if (position >= (float) length)
        {
            s.position = position;
            s.playing = false;
            return i;
        }
    }

    s.position = position;
    return -1;
}

constexpr int maxSharedLayers = 4;
} // namespace

//==============================================================================
XFadeSamplerVoice::XFadeSamplerVoice (PluginParameters* params, SampleBin* bin, juce::ThreadPool* pool)
    : parameters (params), sampleBin (bin), threadPool (pool)
{
    jassert (parameters != nullptr);
}

XFadeSamplerVoice::~XFadeSamplerVoice()
{
    releaseRings();
}

bool XFadeSamplerVoice::canPlaySound (juce::SynthesiserSound* s)
{
    return dynamic_cast<XFadeSamplerSound*> (s) != nullptr;
}

void XFadeSamplerVoice::reserveLayerStates (int numLayers)
{
    layerStates.reserve ((size_t) std::max (0, numLayers));
}

void XFadeSamplerVoice::resetBeforeStart() noexcept
{
    layerIndex = -1;
    soundGain = 1.0f;
    velocity = 0.0f;
    note = -1;
    pitchNote = -1;
    pickedUp = false;
    firstActiveLayer = 0;
    lastActiveLayer = 0;
    offsetOverride = -1.0f;
    releaseOverride = -1.0f;
    attackOverride = -1.0f;
    keyGroup = nullptr;
    keyGroupGain = 1.0f;
    keyGroupPan = 0.0f;
    keyGroupTuneSt = 0;
    keyGroupTune = 0.0f;
    bevelFactor = 1.0f;
}

float XFadeSamplerVoice::totalTuning() const noexcept
{
    const auto& config = sound->getConfig();
    return config.tuneCt / 100.0f + (float) config.tuneSt + (float) parameters->tuneSt->get()
         + parameters->tune->get() + (float) keyGroupTuneSt + keyGroupTune;
}

float XFadeSamplerVoice::incrementFor (const SampleEntry& sample, float semitones) const noexcept
{
    // Key numbers come from the configuration unchecked: the difference is taken in float so
    // that no integer can overflow.
    const auto keys = (float) pitchNote - (float) sound->getConfig().centerNote;
    return std::pow (2.0f, (keys + semitones) / 12.0f) * (float) sample.sampleRate / (float) getSampleRate();
}

void XFadeSamplerVoice::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound* s, int)
{
    releaseRings();
    layerStates.clear();
    playingLayers = 0;
    sound = dynamic_cast<XFadeSamplerSound*> (s);

    if (sound == nullptr)
        return;

    const auto& p = *parameters;
    const auto& config = sound->getConfig();

    streamingOn = p.dfd->get();
    preloadFrames = p.dfdPreloadFrames->get();
    loadFrames = p.dfdLoadFrames->get();
    loadAtFramesLeft = p.dfdLoadAtFramesLeft->get();

    layerIndex = sound->getLayerValue();
    note = midiNoteNumber;
    velocity = noteVelocity;
    pickedUp = false;

    if (pitchNote < 0)
        pitchNote = midiNoteNumber;

    envelope.setAHDSR (p.offsetT->get(), p.attackT->get(), p.holdT->get(), p.decayT->get(), p.sustainDb->get(),
                       config.oneShot ? -1.0f : p.releaseT->get());

    if (envelope.applyAttackOverride (attackOverride))
        attackOverride = 0.0f;

    const auto tuning = totalTuning();
    const auto offsetSeconds = offsetOverride >= 0.0f ? offsetOverride : envelope.getOffset();

    for (int i = 0; i < sound->getNumLayers(); ++i)
    {
        auto& layer = sound->getLayer (i);
        auto* sample = layer.pickSample();

        if (sample == nullptr || sample->buffer == nullptr || sample->buffer->getNumChannels() < 1
            || sample->sampleRate <= 0)
            continue;

        LayerState state;
        state.sample = sample;
        state.increment = incrementFor (*sample, tuning);

        // Only a bad sample rate or tuning gives a step that is not positive; such a layer
        // could read outside its frames, so it stays out of the note.
        if (! (state.increment > 0.0f))
            continue;

        const auto start = std::trunc ((float) sample->sampleRate * offsetSeconds);
        state.position = start > 0.0f ? start : 0.0f;

        const auto inMemory = sample->buffer->getNumSamples();
        state.frames = sample->buffer->getReadPointer (0);
        state.layerGain = juce::Decibels::decibelsToGain (layer.element->gainDb);
        state.velocityRangeFrom = layer.element->velocityRangeFrom;
        state.velocityRangeTo = layer.element->velocityRangeTo;
        state.xFadeVelocityTo = layer.element->xFadeVelocityTo;
        state.weight = 1.0f;
        state.playing = true;

        if (sample->streamed)
        {
            // Only the start of a streamed sample is in memory: without streaming, or without a
            // free ring, the layer stays out of this note.
            if (! streamingOn || sampleBin == nullptr)
                continue;

            auto* ring = sampleBin->acquireRingBuffer();

            if (ring == nullptr)
                continue;

            const auto half = std::min (loadFrames, ring->getHalfCapacity());

            if (half < 1 || ring->channel0 == nullptr)
            {
                sampleBin->releaseRingBuffer (*ring);
                continue;
            }

            state.ringBuffer = ring;
            state.ringFrames = ring->channel0;
            state.ringSpan = 2 * half;
            state.framesInMemory = std::min (preloadFrames, inMemory);
            state.length = sample->lengthInFrames;
        }
        else
        {
            state.length = std::min (sample->lengthInFrames, inMemory);
            state.framesInMemory = state.length;
        }

        layerStates.push_back (state);
    }

    // Until the sampler sets the weights, every layer sounds at weight 1.
    firstActiveLayer = layerStates.empty() ? -1 : 0;
    lastActiveLayer = (int) layerStates.size() - 1;
    countPlayingLayers();

    const auto pan = config.pan;
    soundPanLeft = pan <= 0.0f ? 1.0f : 1.0f - pan;
    soundPanRight = pan >= 0.0f ? 1.0f : 1.0f + pan;
    envelope.startEnvelope ((float) getSampleRate());
    offsetOverride = -1.0f;
    releaseOverride = -1.0f;
    soundGain = sound->getGain();
}

void XFadeSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        envelope.startRelease ((float) getSampleRate(), sound != nullptr && sound->getConfig().oneShot, releaseOverride);
        releaseOverride = -1.0f;
        return;
    }

    stopNow();
}

void XFadeSamplerVoice::stopNow() noexcept
{
    sound = nullptr;
    layerIndex = -1;
    clearCurrentNote();
    releaseRings();
    releaseOverride = -1.0f;
}

void XFadeSamplerVoice::releaseRings() noexcept
{
    // Each ring goes back exactly once: a second stop must not hand back a ring that another
    // voice has taken in the meantime.
    for (auto& state : layerStates)
    {
        if (state.ringBuffer != nullptr && sampleBin != nullptr)
            sampleBin->releaseRingBuffer (*state.ringBuffer);

        state.ringBuffer = nullptr;
        state.ringFrames = nullptr;
    }
}

void XFadeSamplerVoice::pitchWheelMoved (int value)
{
    if (sound == nullptr)
        return;

    const auto bend = (value < 8192 ? (float) (value - 8192) / 8192.0f : (float) (value - 8192) / 8191.0f)
                    * (float) parameters->pitchWheelRange->get();
    const auto semitones = bend + totalTuning();

    for (auto& state : layerStates)
    {
        const auto increment = incrementFor (*state.sample, semitones);

        if (increment > 0.0f)
            state.increment = increment;
    }
}

void XFadeSamplerVoice::controllerMoved (int, int)
{
}

void XFadeSamplerVoice::setLayerWeights (float x) noexcept
{
    if (sound == nullptr)
        return;

    const auto s = parameters->veloSens->get();
    const auto c = s <= 1.0f ? s * x + (1.0f - s) : std::pow (x, s);
    const auto xFade = sound->getConfig().xFade;
    const auto v = velocity;

    velocityGain = c;
    firstActiveLayer = -1;
    lastActiveLayer = -1;

    for (int i = 0; i < (int) layerStates.size(); ++i)
    {
        auto& state = layerStates[(size_t) i];
        const auto from = state.velocityRangeFrom;
        const auto to = state.velocityRangeTo;
        const auto xfTo = state.xFadeVelocityTo;
        auto w = 0.0f;

        // Lower bounds are exclusive and upper bounds inclusive: a level on a boundary belongs
        // to the layer below.
        if (xFade)
        {
            if (from < x && x <= to)
                w = (x - from) / (to - from);
            else if (to < x && x <= xfTo)
                w = 1.0f - (x - to) / (xfTo - to);
        }
        else if (from < v && v <= to)
        {
            w = 1.0f;
        }

        state.weight = w * c * state.layerGain;

        if (state.weight > 0.0f)
        {
            if (firstActiveLayer < 0)
                firstActiveLayer = i;

            lastActiveLayer = i;
        }
    }

    // A controller moves the note through all of its layers in the pressure modes.
    if (parameters->pressureMode->getIndex() != 0 && ! layerStates.empty())
    {
        firstActiveLayer = 0;
        lastActiveLayer = (int) layerStates.size() - 1;
    }

    countPlayingLayers();
}

void XFadeSamplerVoice::countPlayingLayers() noexcept
{
    // Only layers in the active range count: the others neither sound nor advance, so they
    // cannot keep a voice alive after everything audible has ended.
    playingLayers = 0;

    if (firstActiveLayer < 0)
        return;

    for (int i = firstActiveLayer; i <= lastActiveLayer; ++i)
        if (layerStates[(size_t) i].playing)
            ++playingLayers;
}

void XFadeSamplerVoice::requestStreamingLoads() noexcept
{
    // The streaming protocol asks for the next ring half here, once per block, for every layer
    // in the active range that holds a ring. Until it exists a streamed layer plays its
    // preloaded frames and then whatever its ring holds.
    juce::ignoreUnused (threadPool, loadAtFramesLeft);
}

//==============================================================================
int XFadeSamplerVoice::mixGroup (int first, int count, int numSamples, bool accumulate) noexcept
{
    LayerState* group[maxSharedLayers];
    auto run = numSamples;

    for (int j = 0; j < count; ++j)
    {
        group[j] = &layerStates[(size_t) (first + j)];
        run = std::min (run, safeRun (group[j]->position, group[j]->increment, group[j]->length, numSamples));
    }

    if (accumulate)
        interpolateShared<true> (count, group, mix.data(), run);
    else
        interpolateShared<false> (count, group, mix.data(), run);

    if (run == numSamples)
        return -1;

    if (! accumulate)
        std::fill (mix.begin() + run, mix.begin() + numSamples, 0.0f);

    auto lastEnd = -1;

    for (int j = 0; j < count; ++j)
    {
        const auto end = finishLayer (*group[j], mix.data(), run, numSamples);

        if (end >= 0)
        {
            --playingLayers;
            lastEnd = std::max (lastEnd, end);
        }
    }

    return lastEnd;
}

int XFadeSamplerVoice::mixLayers (int numSamples) noexcept
{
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

        if (state.ringBuffer != nullptr)
        {
            if (! written)
                std::fill (mix.begin(), mix.begin() + numSamples, 0.0f);

            written = true;
            const auto end = finishLayer (state, mix.data(), 0, numSamples);

            if (end >= 0)
            {
                --playingLayers;
                lastEnd = std::max (lastEnd, end);
            }

            ++i;
            continue;
        }

        auto count = 1;

        while (count < maxSharedLayers && i + count <= lastActiveLayer)
        {
            const auto& next = layerStates[(size_t) (i + count)];

            if (! next.playing || next.ringBuffer != nullptr || next.position != state.position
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

void XFadeSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (sound == nullptr)
        return;

    // Nothing in the active range can sound any more (the layers there have ended, or no layer
    // has weight in velocity mode): the voice is free for other notes.
    if (playingLayers <= 0)
    {
        stopNow();
        return;
    }

    const auto numChannels = outputBuffer.getNumChannels();

    if (numChannels < 1 || numSamples <= 0)
        return;

    const auto& p = *parameters;
    const auto gainIndex = sound->getLayerGainIndex();
    const auto layerGain = gainIndex >= 0 ? p.layerGainDb[(size_t) gainIndex]->get() : 1.0f;
    const auto gain = layerGain * p.gain->get() * keyGroupGain * bevelFactor;
    const auto pan = juce::jlimit (-1.0f, 1.0f, p.pan->get() + keyGroupPan);
    const auto panLeft = pan <= 0.0f ? 1.0f : 1.0f - pan;
    const auto panRight = pan >= 0.0f ? 1.0f : 1.0f + pan;
    const auto gainLeft = soundGain * soundPanLeft * gain * panLeft;
    const auto gainRight = soundGain * soundPanRight * gain * panRight;
    const auto rate = (float) getSampleRate();

    if (streamingOn)
        requestStreamingLoads();

    auto* left = outputBuffer.getWritePointer (0, startSample);
    auto* right = numChannels > 1 ? outputBuffer.getWritePointer (1, startSample) : nullptr;

    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, EngineConstants::renderChunk);
        const auto layersEnd = mixLayers (n);

        auto constant = false;
        auto constantLevel = 0.0f;
        const auto produced = envelope.renderLevels (levels.data(), n, rate, constant, constantLevel);
        const auto count = layersEnd >= 0 ? std::min (produced, layersEnd + 1) : produced;

        const float* __restrict acc = mix.data();
        const float* __restrict env = levels.data();
        float* __restrict outLeft = left;
        float* __restrict outRight = right;

        if (right != nullptr)
        {
            if (constant)
            {
                for (int i = 0; i < count; ++i)
                {
                    const auto a = acc[i] * constantLevel;
                    outLeft[i] += a * gainLeft;
                    outRight[i] += a * gainRight;
                }
            }
            else
            {
                for (int i = 0; i < count; ++i)
                {
                    const auto a = acc[i] * env[i];
                    outLeft[i] += a * gainLeft;
                    outRight[i] += a * gainRight;
                }
            }
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                const auto a = acc[i] * (constant ? constantLevel : env[i]);
                outLeft[i] += (a * gainLeft + a * gainRight) * 0.5f;
            }
        }

        if (count < n || layersEnd >= 0)
        {
            stopNow();
            return;
        }

        left += n;

        if (right != nullptr)
            right += n;

        numSamples -= n;
    }
}
