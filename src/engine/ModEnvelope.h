#pragma once

#include <juce_core/juce_core.h>

namespace zp
{

/** A voice's modulation envelope: delay, attack (0 to 1), hold, decay (to the sustain level),
    sustain, release (to 0), all linear, evaluated at control rate.

    The level is worked out from the stage and the samples spent in it, not accumulated step by
    step, so it is the same whatever steps the time was advanced in. The release runs from the level
    the envelope had when it began, whatever the stage, and takes the full release time from there.
*/
class ModEnvelope
{
public:
    enum class Stage { delay, attack, hold, decay, sustain, release, idle };

    ModEnvelope() = default;

    void prepare (double sampleRate) noexcept;

    /** Times in seconds (negative taken as 0); sustain is clamped to 0 .. 1. */
    void setParameters (double delaySeconds, double attackSeconds, double holdSeconds,
                        double decaySeconds, float sustainLevel, double releaseSeconds) noexcept;

    void noteOn() noexcept;
    void noteOff() noexcept;

    /** Moves on by this many samples, through as many stages as they cover. */
    void advance (int numSamples) noexcept
    {
        // Sustaining or finished is where most of a note's control steps find it.
        if (stage != Stage::sustain && stage != Stage::idle)
            advanceThroughStages (numSamples);
    }

    /** The level at the current time, 0 .. 1. */
    float value() const noexcept
    {
        if (stage == Stage::sustain)
            return sustain;

        return stage == Stage::idle ? 0.0f : movingValue();
    }

    Stage getStage() const noexcept { return stage; }
    bool isActive() const noexcept { return stage != Stage::idle; }

private:
    void advanceThroughStages (int numSamples) noexcept;
    float movingValue() const noexcept;
    double lengthOf (Stage s) const noexcept;
    void recompute() noexcept;

    double rate = 44100.0;
    double seconds[4] {};    // delay, attack, hold, decay
    double releaseSeconds = 0.0;
    float sustain = 1.0f;

    double lengths[4] {};    // the same in samples
    double releaseLength = 0.0;

    Stage stage = Stage::idle;
    double position = 0.0;   // samples into the stage
    float releaseFrom = 0.0f;

    JUCE_LEAK_DETECTOR (ModEnvelope)
};

} // namespace zp
