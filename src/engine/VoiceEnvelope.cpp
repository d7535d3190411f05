// A voice's envelope: the stages a starting note plays with, the voice's own and those of layers
// that give stages of their own.

#include "XFadeSamplerVoice.h"

#include "XFadeSamplerSound.h"

#include "config/InstrumentConfig.h"

namespace
{
/** Loads the stages: the override's where it gives them, else the settings' (the knobs). */
void loadStages (SegmentEnvelope& envelope, const zp::SoundEnvelopeOverride& own, const zp::EngineSettings& p,
                 const SoundConfig& config)
{
    const auto pick = zp::SoundEnvelopeOverride::pick;
    envelope.setAHDSR (pick (own.offsetTime, p.offsetT), pick (own.attackTime, p.attackT),
                       pick (own.holdTime, p.holdT), pick (own.decayTime, p.decayT),
                       pick (own.sustainLevel, p.sustainDb),
                       config.oneShot ? -1.0f : pick (own.releaseTime, p.releaseT));
    envelope.setCurve (own.curve.value_or (config.patchEnvelopeCurve));
}
} // namespace

//==============================================================================
void XFadeSamplerVoice::setUpEnvelope (const SoundConfig& config) noexcept
{
    // A stage the sound gives itself ignores the patch's knob for it.
    loadStages (envelope, config.envelope, settings, config);

    if (envelope.applyAttackOverride (context.attackOverride))
        context.attackOverride = 0.0f;
}

SegmentEnvelope* XFadeSamplerVoice::setUpLayerEnvelope (const SoundConfig& config, const SoundLayer& layer,
                                                        float attackOverride, size_t slot) noexcept
{
    if (layer.element == nullptr || ! layer.element->envelope.givesAny())
        return nullptr;

    // The voice's store is made as large as any patch's layers when the voices are made; a
    // layer beyond it (never in a built patch) plays the voice's envelope rather than allocate.
    if (slot >= layerEnvelopes.size())
    {
        jassertfalse;
        return nullptr;
    }

    // One level down the same rule: a stage the layer gives wins over its sound's, and either
    // ignores the patch's knob for it.
    auto& own = layerEnvelopes[slot];
    loadStages (own, layer.element->envelope.over (config.envelope), settings, config);
    own.applyAttackOverride (attackOverride);
    own.startEnvelope ((float) getSampleRate());
    return &own;
}

void XFadeSamplerVoice::releaseLayerEnvelopes (bool oneShot) noexcept
{
    for (auto& state : layerStates)
        if (state.envelope != nullptr)
            state.envelope->startRelease ((float) getSampleRate(), oneShot, releaseOverride);
}
