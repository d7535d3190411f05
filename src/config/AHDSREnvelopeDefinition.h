#pragma once

#include "ConfigModes.h"

#include <algorithm>
#include <cmath>
#include <optional>

/** A patch's envelope as the configuration gives it: start offset, attack, hold, decay, sustain
    level in decibels and release, times in seconds. */
class AHDSREnvelopeDefinition
{
public:
    AHDSREnvelopeDefinition() = default;
    virtual ~AHDSREnvelopeDefinition() = default;

    AHDSREnvelopeDefinition (const AHDSREnvelopeDefinition&) = default;
    AHDSREnvelopeDefinition& operator= (const AHDSREnvelopeDefinition&) = default;

    void set (float offset, float attack, float hold, float decay, float sustain, float release) noexcept
    {
        offsetTime = offset;
        attackTime = attack;
        holdTime = hold;
        decayTime = decay;
        sustainDb = sustain;
        releaseTime = release;
    }

    float offsetTime = 0.0f;
    float attackTime = 0.0f;
    float holdTime = 0.0f;
    float decayTime = 0.0f;
    float sustainDb = 0.0f;
    float releaseTime = 0.0f;
    zp::EnvelopeCurve curve = zp::EnvelopeCurve::linear;   ///< how decay and release fall

    /** The longest time a stage can take, in seconds: the envelope knobs' range. */
    static constexpr float maxTime = 20.0f;
};

namespace zp
{

/** The stages of the patch envelope that one placed sound, or one velocity layer of a sound,
    replaces with its own (drum kits and pianos release each sound differently, and a loud layer
    may ring longer than a soft one). A stage not given is negative and follows the level above
    (the layer's the sound's, the sound's the patch envelope and its knob); a stage given ignores
    the knob. Values are stored bounded as the knobs bound the patch's: times 0 to 20 s, the
    sustain as a factor 0 to 1. */
struct SoundEnvelopeOverride
{
    float offsetTime = -1.0f;
    float attackTime = -1.0f;
    float holdTime = -1.0f;
    float decayTime = -1.0f;
    float sustainLevel = -1.0f;   ///< a factor, as the sustain knob holds it
    float releaseTime = -1.0f;
    std::optional<EnvelopeCurve> curve;   ///< the shape, when given

    /** The sound's own value of a stage when it gives one, else the knob's. */
    static float pick (float own, float knob) noexcept { return own >= 0.0f ? own : knob; }

    /** This override laid over an outer one: each stage this one gives, else the outer's. */
    SoundEnvelopeOverride over (const SoundEnvelopeOverride& outer) const noexcept
    {
        SoundEnvelopeOverride merged;
        merged.offsetTime = pick (offsetTime, outer.offsetTime);
        merged.attackTime = pick (attackTime, outer.attackTime);
        merged.holdTime = pick (holdTime, outer.holdTime);
        merged.decayTime = pick (decayTime, outer.decayTime);
        merged.sustainLevel = pick (sustainLevel, outer.sustainLevel);
        merged.releaseTime = pick (releaseTime, outer.releaseTime);
        merged.curve = curve ? curve : outer.curve;
        return merged;
    }

    /** A time as given in the configuration; not a number leaves the stage to the patch. */
    static float boundTime (float seconds) noexcept
    {
        return std::isnan (seconds) ? -1.0f : std::clamp (seconds, 0.0f, AHDSREnvelopeDefinition::maxTime);
    }

    /** A sustain level in decibels as given; at -100 dB or below it is silence, as for the patch. */
    static float boundSustain (float decibels) noexcept
    {
        if (std::isnan (decibels))
            return -1.0f;

        return decibels > -100.0f ? std::min (1.0f, std::pow (10.0f, decibels * 0.05f)) : 0.0f;
    }

    bool givesAny() const noexcept
    {
        return offsetTime >= 0.0f || attackTime >= 0.0f || holdTime >= 0.0f || decayTime >= 0.0f
               || sustainLevel >= 0.0f || releaseTime >= 0.0f || curve.has_value();
    }
};

} // namespace zp
