#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace zp
{

/** A voice's low-frequency oscillator, evaluated at control rate.

    The phase is kept as whole cycles done and the position in the cycle (a double, so a long note
    does not drift), and the random shape takes its value from the cycle number:
    a hash of seed and cycle, the same for every voice that shares the seed and the clock, with no
    generator state to keep.

    A note starts the delay, then the fade-in, over which the output's depth rises linearly from 0
    to 1. Retriggered, the phase starts at 0 with the note; free-running, the note takes the phase
    of a clock shared by all voices (cycles of this LFO's rate since the clock started).
*/
class Lfo
{
public:
    enum class Shape { sine, triangle, square, sawUp, sawDown, random };

    Lfo() = default;

    void prepare (double sampleRate) noexcept;

    void setShape (Shape newShape) noexcept { shape = newShape; }
    /** A rate in Hz (negative taken as 0). */
    void setRateHz (double hz) noexcept;
    /** A rate of one cycle per this many beats, following the tempo given to setTempo(). */
    void setRateInBeats (double beats) noexcept;
    /** The host's tempo, given once per block; it only matters to a rate in beats. */
    void setTempo (double bpm) noexcept;
    /** A factor on whichever rate is set (a route's octaves); 1 plays the rate as it is. */
    void setRateFactor (double factor) noexcept;
    void setDelayAndFade (double delaySeconds, double fadeSeconds) noexcept;
    void setRetrigger (bool shouldRetrigger) noexcept { retrigger = shouldRetrigger; }
    void setSeed (std::uint32_t newSeed) noexcept { seed = newSeed; }

    /** Starts a note. clockCycles is the shared clock's position in cycles, used when free-running. */
    void noteOn (double clockCycles = 0.0) noexcept;

    /** Moves on by this many samples. */
    void advance (int numSamples) noexcept
    {
        phase += increment * (double) numSamples;

        if (phase >= 1.0)
            wrapPhase();

        if (depth < 1.0f)
            advanceFade (numSamples);
    }

    /** The shape at the current phase, -1 .. 1, times the current fade-in depth. */
    float value() const noexcept;

    /** The shape alone at a position in cycles, -1 .. 1. */
    float shapeAt (double cycles) const noexcept;

    double getRateHz() const noexcept;
    double getPhaseCycles() const noexcept { return (double) cycle + phase; }
    float getFadeDepth() const noexcept { return depth; }

private:
    void updateIncrement() noexcept;
    void updateDepth() noexcept;
    void wrapPhase() noexcept;
    void advanceFade (int numSamples) noexcept;
    float shapeAt (float fraction, std::int64_t cycleNumber) const noexcept;

    double rate = 44100.0;
    Shape shape = Shape::sine;
    double hz = 1.0;
    double beats = 0.0;   // > 0: the rate follows the tempo
    double bpm = 120.0;
    double rateFactor = 1.0;
    double increment = 0.0;   // cycles per sample
    double delaySamples = 0.0, fadeSamples = 0.0;
    double delaySeconds = 0.0, fadeSeconds = 0.0;
    bool retrigger = true;
    std::uint32_t seed = 0x9e3779b9u;

    std::int64_t cycle = 0;       // whole cycles since the note started (or the clock's, free-running)
    double phase = 0.0;           // 0 .. 1 within the cycle
    double sinceNoteOn = 0.0;     // samples
    float depth = 0.0f;           // the fade-in's, 0 .. 1

    JUCE_LEAK_DETECTOR (Lfo)
};

} // namespace zp
