#include "Lfo.h"

#include <cmath>

namespace zp
{

namespace
{
/** A well-mixed 32-bit value from seed and cycle number (a murmur-style finaliser). */
std::uint32_t hashCycle (std::uint32_t seed, std::int64_t cycle) noexcept
{
    auto h = seed ^ (std::uint32_t) cycle ^ ((std::uint32_t) ((std::uint64_t) cycle >> 32) * 0x85ebca6bu);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

/** sin (2 pi p) for p in [-0.25, 0.25] by an odd polynomial (error below 4e-6): no library call at
    control rate. The series overshoots 1 by that much at the peaks, so it is clamped. */
float quarterSine (float p) noexcept
{
    const auto x = p * juce::MathConstants<float>::twoPi;
    const auto x2 = x * x;
    const auto y = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f)))));
    return juce::jlimit (-1.0f, 1.0f, y);
}
} // namespace

void Lfo::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    setDelayAndFade (delaySeconds, fadeSeconds);
    updateIncrement();
}

void Lfo::setRateHz (double newHz) noexcept
{
    hz = newHz > 0.0 ? newHz : 0.0;
    beats = 0.0;
    updateIncrement();
}

void Lfo::setRateInBeats (double newBeats) noexcept
{
    beats = newBeats > 0.0 ? newBeats : 0.0;
    updateIncrement();
}

void Lfo::setRateFactor (double factor) noexcept
{
    rateFactor = factor > 0.0 ? factor : 0.0;
    updateIncrement();
}

void Lfo::setTempo (double newBpm) noexcept
{
    bpm = newBpm > 0.0 ? newBpm : 0.0;
    updateIncrement();
}

double Lfo::getRateHz() const noexcept
{
    return beats > 0.0 ? bpm / (60.0 * beats) : hz;
}

void Lfo::updateIncrement() noexcept
{
    // Taken up by the next advance(), so a tempo change moves the speed without a jump in phase.
    increment = getRateHz() * rateFactor / rate;
}

void Lfo::setDelayAndFade (double newDelaySeconds, double newFadeSeconds) noexcept
{
    delaySeconds = juce::jmax (0.0, newDelaySeconds);
    fadeSeconds = juce::jmax (0.0, newFadeSeconds);
    delaySamples = delaySeconds * rate;
    fadeSamples = fadeSeconds * rate;

    // Once faded in, the time since the note is no longer counted: the depth stays.
    if (depth < 1.0f)
        updateDepth();
}

void Lfo::noteOn (double clockCycles) noexcept
{
    const auto whole = retrigger ? 0.0 : std::floor (clockCycles);
    cycle = (std::int64_t) whole;
    phase = retrigger ? 0.0 : clockCycles - whole;
    sinceNoteOn = 0.0;
    updateDepth();
}

void Lfo::updateDepth() noexcept
{
    const auto intoFade = sinceNoteOn - delaySamples;

    if (intoFade < 0.0)
        depth = 0.0f;
    else
        depth = intoFade < fadeSamples ? (float) (intoFade / fadeSamples) : 1.0f;
}

void Lfo::wrapPhase() noexcept
{
    const auto whole = (std::int64_t) phase;
    cycle += whole;
    phase -= (double) whole;
}

void Lfo::advanceFade (int numSamples) noexcept
{
    sinceNoteOn += (double) numSamples;
    updateDepth();
}

float Lfo::shapeAt (double cycles) const noexcept
{
    const auto whole = std::floor (cycles);
    return shapeAt ((float) (cycles - whole), (std::int64_t) whole);
}

float Lfo::shapeAt (float p, std::int64_t cycleNumber) const noexcept
{
    switch (shape)
    {
        case Shape::sine:
            // Folded into a quarter either side of 0: sin (2 pi p) = sin (2 pi (0.5 - p)).
            if (p < 0.25f)  return quarterSine (p);
            if (p < 0.75f)  return quarterSine (0.5f - p);
            return quarterSine (p - 1.0f);

        case Shape::triangle:  return p < 0.25f ? 4.0f * p : (p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f);
        case Shape::square:    return p < 0.5f ? 1.0f : -1.0f;
        case Shape::sawUp:     return 2.0f * p - 1.0f;
        case Shape::sawDown:   return 1.0f - 2.0f * p;

        case Shape::random:
        {
            const auto h = hashCycle (seed, cycleNumber);
            return (float) (h >> 8) * (2.0f / 16777216.0f) - 1.0f;   // 24 bits: exact in a float
        }
    }

    return 0.0f;
}

float Lfo::value() const noexcept
{
    return depth > 0.0f ? depth * shapeAt ((float) phase, cycle) : 0.0f;
}

} // namespace zp
