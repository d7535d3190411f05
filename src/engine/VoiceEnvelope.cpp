// A voice's envelope: the stages a starting note plays with.

#include "XFadeSamplerVoice.h"

#include "config/InstrumentConfig.h"

//==============================================================================
void XFadeSamplerVoice::setUpEnvelope (const SoundConfig& config) noexcept
{
    const auto& p = settings;

    // A stage the sound gives itself ignores the patch's knob for it.
    const auto& own = config.envelope;
    const auto pick = zp::SoundEnvelopeOverride::pick;
    envelope.setAHDSR (pick (own.offsetTime, p.offsetT), pick (own.attackTime, p.attackT),
                       pick (own.holdTime, p.holdT), pick (own.decayTime, p.decayT),
                       pick (own.sustainLevel, p.sustainDb),
                       config.oneShot ? -1.0f : pick (own.releaseTime, p.releaseT));

    if (envelope.applyAttackOverride (context.attackOverride))
        context.attackOverride = 0.0f;
}
