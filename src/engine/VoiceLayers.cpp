// A voice's layer states: how each layer of a starting note is set up, and how the level (the
// velocity or the pressure controller) weights the layers and chooses the range that sounds.

#include "XFadeSamplerVoice.h"

#include "SampleLoop.h"
#include "StreamingRuntime.h"
#include "XFadeSamplerSound.h"

#include "samplebin/SampleEntry.h"

#include <algorithm>
#include <cmath>

//==============================================================================
bool XFadeSamplerVoice::makeLayerState (SoundLayer& layer, float tuning, float offsetSeconds, LayerState& state) noexcept
{
    auto* sample = layer.pickSample();

    if (sample == nullptr || sample->buffer == nullptr || sample->buffer->getNumChannels() < 1
        || sample->sampleRate <= 0)
        return false;

    state.sample = sample;
    state.increment = incrementFor (*sample, 0.0f, tuning);
    state.baseIncrement = state.increment;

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
        && ! (sound->playsOut() && loop->mode == zp::LoopMode::sustain))
    {
        state.loop = loop;
        state.frames = loop->frames.data();
        state.format = zp::SampleFrames::Format::float32;
    }

    if (state.ringBuffer != nullptr)
        state.startAt (state.wholeFrame());

    return true;
}

void XFadeSamplerVoice::setLayerWeights (float x) noexcept
{
    if (sound == nullptr)
        return;

    const auto s = settings.veloSens;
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
    if (settings.pressureMode != zp::PressureMode::velocity && ! layerStates.empty())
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
