#include "XFadeSamplerVoice.h"

#include "InterpolationKernels.h"
#include "PitchWheel.h"
#include "SampleLoader.h"
#include "SampleLoop.h"
#include "StreamingRuntime.h"
#include "XFadeSamplerSound.h"

#include "processor/PluginParameters.h"
#include "samplebin/SampleBin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
using namespace zp::InterpolationKernels;

constexpr int maxSharedLayers = 4;

/** Samples ahead for which a cached bound is worked out: long enough to be rare, short enough
    that the allowance for rounding stays small. */
constexpr int safeHorizon = 1 << 14;

/** How many samples a layer can play from position before any interpolation could reach past
    frame length - 1 or the layer could end, without testing each sample. The position and step
    are exact in fixed point but are looked at here in double, so the bound keeps a generous
    allowance (2^-23 a sample) for rounding. */
int safeRun (double position, float increment, int length, int horizon) noexcept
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
int safeSamplesOf (LayerState& s, int needed) noexcept
{
    if (s.safeSamples < needed)
        s.safeSamples = safeRun (s.positionInFrames(), s.increment, s.length, std::max (needed, safeHorizon));

    return s.safeSamples;
}

/** Interpolates N layers that share one read position and increment (velocity layers recorded
    at one rate and started at one offset always do), so the positions are worked out once. An
    unweighted run leaves the single layer's weight to the output stage. */
template <int N, bool accumulate, bool weighted>
void interpolateShared (LayerState* const* states, float* mix, int numSamples) noexcept
{
    Positions p;
    auto position = states[0]->position;
    advance (position, states[0]->fixedStep(), p.position, numSamples);
    split (p, numSamples);

    interpolateStored<accumulate, weighted> (p, states[0]->frames, states[0]->format, states[0]->weight, mix, numSamples);

    for (int j = 1; j < N; ++j)
        interpolateStored<true, true> (p, states[j]->frames, states[j]->format, states[j]->weight, mix, numSamples);

    for (int j = 0; j < N; ++j)
    {
        states[j]->position = position;
        states[j]->safeSamples -= numSamples;
    }
}

/** Two voices' single layers, their position chains side by side; each voice's arithmetic is
    unchanged. */
void interpolatePair (LayerState& a, float* mixA, LayerState& b, float* mixB, int numSamples) noexcept
{
    Positions pa, pb;
    advancePair (a.position, a.fixedStep(), pa.position, b.position, b.fixedStep(), pb.position, numSamples);
    split (pa, numSamples);
    split (pb, numSamples);
    interpolateStored<false, false> (pa, a.frames, a.format, 1.0f, mixA, numSamples);
    interpolateStored<false, false> (pb, b.frames, b.format, 1.0f, mixB, numSamples);
    a.safeSamples -= numSamples;
    b.safeSamples -= numSamples;
}

template <bool accumulate>
void interpolateShared (int n, LayerState* const* states, float* mix, int numSamples) noexcept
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
int finishLayer (LayerState& s, Frames frame, float* mix, int from, int numSamples, float weight) noexcept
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
            const auto f = fractionOf (position);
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

int finishLayer (LayerState& s, float* mix, int from, int numSamples, float weight) noexcept
{
    // A streamed layer plays every sample through here.
    return s.withPairReader ([&] (auto frames) { return finishLayer (s, frames, mix, from, numSamples, weight); });
}
} // namespace

//==============================================================================
XFadeSamplerVoice::XFadeSamplerVoice (PluginParameters* params, zp::StreamingRuntime* streamingRuntime, SampleLoader* sampleLoader)
    : parameters (params), streaming (streamingRuntime), loader (sampleLoader)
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

void XFadeSamplerVoice::setNoteContext (const zp::NoteContext& noteContext) noexcept
{
    layerIndex = -1;
    soundGain = 1.0f;
    velocity = 0.0f;
    note = -1;
    pickedUp = false;
    firstActiveLayer = 0;
    lastActiveLayer = 0;
    releaseOverride = -1.0f;
    context = noteContext;
}

float XFadeSamplerVoice::totalTuning() const noexcept
{
    const auto& config = sound->getConfig();
    return config.tuneCt / 100.0f + (float) config.tuneSt + (float) parameters->tuneSt->get()
         + parameters->tune->get() + (float) context.keyGroup.tuneSt + context.keyGroup.tune;
}

float XFadeSamplerVoice::incrementFor (const SampleEntry& sample, float bend, float tuning) const noexcept
{
    // Key numbers come from the configuration unchecked: the difference is taken in float so
    // that no integer can overflow.
    const auto keys = (float) pitchKey - (float) sound->getConfig().centerNote;
    return std::pow (2.0f, (keys + bend + tuning) / 12.0f) * (float) sample.sampleRate / (float) getSampleRate();
}

bool XFadeSamplerVoice::makeLayerState (SoundLayer& layer, float tuning, float offsetSeconds, LayerState& state) noexcept
{
    auto* sample = layer.pickSample();

    if (sample == nullptr || sample->buffer == nullptr || sample->buffer->getNumChannels() < 1
        || sample->sampleRate <= 0)
        return false;

    state.sample = sample;
    state.increment = incrementFor (*sample, 0.0f, tuning);

    // Only a bad sample rate or tuning gives a step that is not positive; such a layer
    // could read outside its frames, so it stays out of the note.
    if (! (state.increment > 0.0f))
        return false;

    // A start past the end plays nothing and ends the layer after one sample; keeping it
    // at the length keeps every index conversion in range.
    const auto start = std::trunc ((float) sample->sampleRate * offsetSeconds);
    const auto startFrame = start > 0.0f ? (double) start : 0.0;

    const auto inMemory = sample->buffer->getNumSamples();
    state.frames = sample->buffer->getReadPointer (0);
    state.format = sample->buffer->getFormat();
    state.layerGain = XFadeSamplerSound::gainOf (layer.element->gainDb);
    state.velocityRangeFrom = layer.element->velocityRangeFrom;
    state.velocityRangeTo = layer.element->velocityRangeTo;
    state.xFadeVelocityTo = layer.element->xFadeVelocityTo;
    state.weight = 1.0f;
    state.playing = true;

    if (sample->streamed)
    {
        // Only the start of a streamed sample is in memory: it plays through a ring however the
        // streaming switch stands now (the switch decides how samples are held, and until they
        // are held the other way they play the way they are). Without a free ring the layer
        // stays out of this note.
        if (streaming == nullptr)
            return false;

        if (! state.attachRing (*streaming, loadFrames, loadAtFramesLeft, preloadFrames, inMemory))
            return false;

        state.length = sample->lengthInFrames;
    }
    else
    {
        state.length = std::min (sample->lengthInFrames, inMemory);
        state.framesInMemory = state.length;
    }

    state.position = LayerState::fixedFrames ((std::int64_t) std::min (startFrame, (double) state.length));

    // One-shot notes have no key-held phase for a sustain loop; a note that starts past the
    // loop never reaches it.
    if (const auto* loop = layer.loopOf (sample);
        loop != nullptr && state.ringBuffer == nullptr && (int) loop->frames.size() == loop->end + 1
        && loop->end <= state.length && state.wholeFrame() < loop->end
        && ! (sound->getConfig().oneShot && loop->mode == zp::LoopMode::sustain))
    {
        state.loop = loop;
        state.frames = loop->frames.data();
        state.format = zp::SampleFrames::Format::float32;
    }

    if (state.ringBuffer != nullptr)
        state.startAt (state.wholeFrame());

    return true;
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

    preloadFrames = p.dfdPreloadFrames->get();
    loadFrames = p.dfdLoadFrames->get();
    loadAtFramesLeft = p.dfdLoadAtFramesLeft->get();

    // The parameters may have moved since activation: the note never asks for more than the
    // container keeps in memory or a ring holds. Each ring keeps the lead below its length less
    // a segment, so no load writes into the segment being played.
    if (streaming != nullptr && streaming->isStreamingEnabled())
    {
        preloadFrames = std::min (preloadFrames, streaming->getPreloadFrames());
        loadFrames = std::min (loadFrames, streaming->getLoadFrames());
    }

    preloadFrames = std::max (1, preloadFrames);
    loadFrames = std::max (2, loadFrames);
    loadAtFramesLeft = std::max (1, loadAtFramesLeft);

    layerIndex = sound->getLayerValue();
    note = midiNoteNumber;
    velocity = noteVelocity;
    pickedUp = false;

    pitchKey = context.pitchNote.value_or (midiNoteNumber);

    // A stage the sound gives itself ignores the patch's knob for it.
    const auto& own = config.envelope;
    const auto pick = zp::SoundEnvelopeOverride::pick;
    envelope.setAHDSR (pick (own.offsetTime, p.offsetT->get()), pick (own.attackTime, p.attackT->get()),
                       pick (own.holdTime, p.holdT->get()), pick (own.decayTime, p.decayT->get()),
                       pick (own.sustainLevel, p.sustainDb->get()),
                       config.oneShot ? -1.0f : pick (own.releaseTime, p.releaseT->get()));

    if (envelope.applyAttackOverride (context.attackOverride))
        context.attackOverride = 0.0f;

    const auto tuning = totalTuning();
    const auto offsetSeconds = context.offsetOverride >= 0.0f ? context.offsetOverride : envelope.getOffset();

    for (int i = 0; i < sound->getNumLayers(); ++i)
        if (LayerState state; makeLayerState (sound->getLayer (i), tuning, offsetSeconds, state))
            layerStates.push_back (state);

    streamingOn = std::any_of (layerStates.begin(), layerStates.end(),
                               [] (const LayerState& state) { return state.ringBuffer != nullptr; });

    if (streamingOn)
        for (auto& state : layerStates)
            requestLoads (state, 1);

    // Until the sampler sets the weights, every layer sounds at weight 1.
    firstActiveLayer = layerStates.empty() ? -1 : 0;
    lastActiveLayer = (int) layerStates.size() - 1;
    countPlayingLayers();

    // The sound's pan comes from the configuration unchecked; beyond the ends it would turn one
    // side's phase over.
    soundPan = zp::VoiceOutput::Pan::of (config.pan);
    envelope.startEnvelope ((float) getSampleRate());
    context.offsetOverride = -1.0f;
    releaseOverride = -1.0f;
    soundGain = sound->getGain();
}

void XFadeSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        for (auto& state : layerStates)
            if (state.loop != nullptr && state.loop->mode == zp::LoopMode::sustain)
                state.leaveLoop = true;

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
    for (auto& state : layerStates)
        state.releaseRing (streaming);
}

void XFadeSamplerVoice::pitchWheelMoved (int value)
{
    if (sound == nullptr)
        return;

    const auto bend = zp::PitchWheel::normalised<float> (value) * (float) parameters->pitchWheelRange->get();
    const auto tuning = totalTuning();

    for (auto& state : layerStates)
    {
        const auto increment = incrementFor (*state.sample, bend, tuning);

        if (increment > 0.0f)
        {
            state.increment = increment;
            state.safeSamples = 0;
        }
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
    if ((zp::PressureMode) parameters->pressureMode->getIndex() != zp::PressureMode::velocity && ! layerStates.empty())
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

void XFadeSamplerVoice::requestStreamingLoads (int numSamples) noexcept
{
    if (firstActiveLayer < 0)
        return;

    const auto offline = streaming != nullptr && streaming->isOfflineRendering();

    for (int i = firstActiveLayer; i <= lastActiveLayer; ++i)
    {
        auto& state = layerStates[(size_t) i];
        state.offline = offline;
        requestLoads (state, numSamples);
    }
}

void XFadeSamplerVoice::requestLoads (LayerState& s, int numSamples) noexcept
{
    if (s.ringBuffer == nullptr || ! s.playing || loader == nullptr || s.segmentFrames < 1)
        return;

    // The last frame this block reads (as a whole frame). A request fires whenever it comes
    // within reach of a block not yet asked for, so a block that moves further than the lead
    // cannot step over a request and leave a segment never loaded.
    const auto last = (std::int64_t) (s.positionInFrames() + (double) s.increment * (double) std::max (0, numSamples - 1));

    s.queueLoads (*loader, streaming != nullptr ? &streaming->loadsQueued : nullptr, s.wholeFrame(), last, s.increment,
                  s.length);
}

//==============================================================================
int XFadeSamplerVoice::mixGroup (int first, int count, int numSamples, bool accumulate) noexcept
{
    LayerState* group[maxSharedLayers] {};
    auto run = numSamples;

    for (int j = 0; j < count; ++j)
    {
        group[j] = &layerStates[(size_t) (first + j)];
        run = std::min (run, safeSamplesOf (*group[j], numSamples));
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
        const auto end = finishLayer (*group[j], mix.data(), run, numSamples, group[j]->weight);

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
    if (sound == nullptr || playingLayers != 1)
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
    return singleWholeLayer() != nullptr;
}

int XFadeSamplerVoice::mixSingleLayer (LayerState& state, int from, int numSamples) noexcept
{
    // The only layer sounding: it is mixed unweighted and its weight becomes the first factor of
    // the output stage, which gives the same products in the same order.
    mixWeight = state.weight;

    if (state.ringBuffer == nullptr)
    {
        auto* states = &state;
        const auto run = std::min (numSamples - from, safeSamplesOf (state, numSamples - from));
        interpolateShared<1, false, false> (&states, mix.data() + from, run);
        from += run;

        if (from == numSamples)
            return -1;
    }

    std::fill (mix.begin() + from, mix.begin() + numSamples, 0.0f);
    const auto end = finishLayer (state, mix.data(), from, numSamples, 1.0f);
    playingLayers -= end >= 0 ? 1 : 0;
    return end;
}

int XFadeSamplerVoice::mixLoopLayer (LayerState& s, int numSamples, float weight) noexcept
{
    // Runs of samples up to the loop end, then an exact wrap in fixed point: the positions are
    // those of one long run, however the host splits its blocks.
    auto i = 0;

    while (s.loop != nullptr && i < numSamples)
    {
        const auto& loop = *s.loop;
        const auto end = LayerState::fixedFrames (loop.end);

        // A released sustain loop leaves where its frames join the recording's own: before the
        // faded seam, where both read alike, or once a seam it was released in has played. That
        // seam ends on the audio before the loop start, so the voice wraps first and goes on from
        // the start; a loop without a fade ends on its own last frame and goes on past the end.
        const auto pastEnd = s.position >= end;

        if (pastEnd && ! (s.leaveLoop && loop.crossfade == 0))
            s.position = LayerState::fixedFrames (loop.start) + (s.position - end) % LayerState::fixedFrames (loop.end - loop.start);

        if (s.leaveLoop && (pastEnd || s.wholeFrame() + 1 < loop.end - loop.crossfade))
        {
            s.frames = s.sample->buffer->getReadPointer (0);
            s.format = s.sample->buffer->getFormat();
            s.loop = nullptr;
            s.safeSamples = 0;
            break;
        }

        if (pastEnd)
            continue;

        const auto step = s.fixedStep();
        const auto left = (std::uint64_t) (numSamples - i);
        const auto run = (int) (step == 0 ? left : std::min (left, (end - s.position + step - 1) / step));

        Positions p;
        advance (s.position, step, p.position, run);
        split (p, run);
        interpolateStored<true, true> (p, s.frames, s.format, weight, mix.data() + i, run);
        i += run;
    }

    if (i >= numSamples)
        return -1;

    return finishLayer (s, mix.data(), i, numSamples, weight);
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
                                                   : finishLayer (state, mix.data(), 0, numSamples, state.weight);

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

    // Parameters are read once per block: changes take effect at block boundaries.
    const auto& p = *parameters;
    const auto gainIndex = sound->getLayerGainIndex();
    const auto layerGain = gainIndex >= 0 ? p.layerGainDb[(size_t) gainIndex]->get() : 1.0f;
    const auto gain = layerGain * p.gain->get() * context.keyGroup.gain * context.keyGroup.bevelFactor;
    const auto pan = zp::VoiceOutput::Pan::of (p.pan->get() + context.keyGroup.pan);

    if (! out.output.begin (outputBuffer, startSample, soundGain, soundPan, gain, pan))
        return false;

    out.rate = (float) getSampleRate();

    if (streamingOn)
        requestStreamingLoads (numSamples);

    return true;
}

bool XFadeSamplerVoice::finishChunk (BlockOutput& out, int n, int layersEnd) noexcept
{
    auto constant = false;
    auto constantLevel = 0.0f;
    const auto produced = envelope.renderLevels (levels.data(), n, out.rate, constant, constantLevel);

    // Samples up to the one where the last layer ended are produced; an envelope that finishes
    // does not produce the sample where it finishes.
    const auto count = layersEnd >= 0 ? std::min (produced, layersEnd + 1) : produced;

    out.output.add (mix.data(), mixWeight, levels.data(), constant, constantLevel, count);

    if (count < n || layersEnd >= 0)
    {
        stopNow();
        return false;
    }

    out.output.advance (n);
    return true;
}

void XFadeSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    BlockOutput out;

    if (! beginBlock (outputBuffer, startSample, numSamples, out))
        return;

    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, zp::EngineConstants::renderChunk);

        if (! finishChunk (out, n, mixLayers (n)))
            return;

        numSamples -= n;
    }
}

void XFadeSamplerVoice::renderPair (XFadeSamplerVoice& a, XFadeSamplerVoice& b, juce::AudioBuffer<float>& outputBuffer,
                                    int startSample, int numSamples)
{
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
            const auto run = std::min ({ n, safeSamplesOf (*layerA, n), safeSamplesOf (*layerB, n) });
            interpolatePair (*layerA, a.mix.data(), *layerB, b.mix.data(), run);

            const auto endA = run == n ? -1 : a.mixSingleLayer (*layerA, run, n);
            const auto endB = run == n ? -1 : b.mixSingleLayer (*layerB, run, n);

            // Each voice adds its chunk in voice order, as when they render one after the other.
            liveA = a.finishChunk (outA, n, endA);
            liveB = b.finishChunk (outB, n, endB);
        }
        else
        {
            if (liveA)
                liveA = a.finishChunk (outA, n, a.mixLayers (n));

            if (liveB)
                liveB = b.finishChunk (outB, n, b.mixLayers (n));
        }

        numSamples -= n;
    }
}
