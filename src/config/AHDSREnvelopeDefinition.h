#pragma once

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
};
