/*
 * Plays a delay, attack, hold, decay, sustain and release contour with linear segments, timed in
 * samples. Times are kept in seconds and turned into stage lengths whenever they or the sample
 * rate change. Note events set the stage and rewind the position, then one shared walk moves both
 * on, and the level is worked out from them on demand.
 */
#include "ModEnvelope.h"

namespace zp
{

void ModEnvelope::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    recompute();
}

void ModEnvelope::setParameters (double delaySeconds, double attackSeconds, double holdSeconds,
                                 double decaySeconds, float sustainLevel, double releaseTime) noexcept
{
    seconds[0] = juce::jmax (0.0, delaySeconds);
    seconds[1] = juce::jmax (0.0, attackSeconds);
    seconds[2] = juce::jmax (0.0, holdSeconds);
    seconds[3] = juce::jmax (0.0, decaySeconds);
    releaseSeconds = juce::jmax (0.0, releaseTime);
    sustain = juce::jlimit (0.0f, 1.0f, sustainLevel);
    recompute();
}

void ModEnvelope::recompute() noexcept
{
    for (int i = 0; i < 4; ++i)
        lengths[i] = seconds[i] * rate;

    releaseLength = releaseSeconds * rate;
}

double ModEnvelope::lengthOf (Stage s) const noexcept
{
    switch (s)
    {
        case Stage::delay:    return lengths[0];
        case Stage::attack:   return lengths[1];
        case Stage::hold:     return lengths[2];
        case Stage::decay:    return lengths[3];
        case Stage::release:  return releaseLength;
        case Stage::sustain:
        case Stage::idle:     break;
    }

    // Negative, so that the walk can tell an open-ended stage from one of length 0, which it
    // passes through.
    return -1.0;   // open-ended
}

void ModEnvelope::noteOn() noexcept
{
    stage = Stage::delay;
    position = 0.0;
    advanceThroughStages (0);   // steps over stages of length 0
}

void ModEnvelope::noteOff() noexcept
{
    if (stage == Stage::idle || stage == Stage::release)
        return;

    // Taken before stage and position change, so a release during the attack falls from the level
    // reached there.
    releaseFrom = value();
    stage = Stage::release;
    position = 0.0;
    advanceThroughStages (0);
}

void ModEnvelope::advanceThroughStages (int numSamples) noexcept
{
    auto remaining = (double) numSamples;

    for (;;)
    {
        const auto length = lengthOf (stage);

        if (length < 0.0)
            return;   // sustain or idle: nothing moves

        const auto left = length - position;

        // With 10 samples left of the attack and 30 to go, 20 carry over into the hold. A length
        // of 0 fails this test even with nothing remaining.
        if (remaining < left)
        {
            position += remaining;
            return;
        }

        remaining -= left;
        position = 0.0;
        // Relies on Stage listing delay to sustain in playing order.
        stage = stage == Stage::release ? Stage::idle : (Stage) ((int) stage + 1);
    }
}

float ModEnvelope::movingValue() const noexcept
{
    const auto through = [this] { return (float) (position / lengthOf (stage)); };

    switch (stage)
    {
        case Stage::delay:    return 0.0f;
        case Stage::attack:   return through();
        case Stage::hold:     return 1.0f;
        // Halfway to a sustain of 0.5 this gives 1 - 0.5 * 0.5 = 0.75.
        case Stage::decay:    return 1.0f + (sustain - 1.0f) * through();
        case Stage::sustain:  return sustain;
        case Stage::release:  return releaseFrom * (1.0f - through());
        case Stage::idle:     break;
    }

    return 0.0f;
}

} // namespace zp
