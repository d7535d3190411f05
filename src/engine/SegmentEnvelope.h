#pragma once

#include "EngineConstants.h"

#include "config/ConfigModes.h"

#include <juce_core/juce_core.h>

#include <vector>

/** A voice's run-time envelope: a start level, a list of linear segments (duration and the
    level each reaches), the last level held until the release, and a release factor that falls
    linearly from 1 to 0 and scales the level reached when the release began.

    The arithmetic is sample-exact and deliberately in 32-bit floats: segment lengths are
    rate * time + 1 samples (not rounded), levels accumulate step by step, and the release step is
    divided in double. The voice evaluates it once per output sample.

    With the exponential curve a falling segment and the release fall evenly in decibels instead:
    the level is multiplied by one ratio per sample (worked out once, in double, when the stage
    begins), so that a falling segment reaches its level on its last step and the release reaches
    curveFloorLevel (-100 dB) on the sample where a linear release of the same time would reach
    zero. A segment falling to silence aims at that floor and then takes its level of zero.
    Rising and level segments stay linear.
*/
class SegmentEnvelope
{
public:
    /** Offset 0, no segments, release time 0. */
    SegmentEnvelope();

    /** Overwrites segment index, or appends it when index is the current count. */
    void setSegment (int index, float time, float level);

    /** Loads attack, hold and decay as three segments rising from 0; the release is separate.
        A release of -1 marks a sound without a release of its own (one-shot). */
    void setAHDSR (float offsetSeconds, float attack, float hold, float decay, float sustainLevel, float release);

    /** The shape of the falling stages from the next start on; linear unless set. */
    void setCurve (zp::EnvelopeCurve curve) noexcept { exponential = curve == zp::EnvelopeCurve::exponential; }
    bool isExponential() const noexcept { return exponential; }

    /** Makes the first segment at least this long (an override shorter than the attack is
        ignored). Returns true when it was applied. */
    bool applyAttackOverride (float attackSeconds);

    /** Resets the running state to the start of the first segment. */
    void startEnvelope (float rate) noexcept;

    /** One output sample: stores the level to apply and returns true, or returns false when the
        envelope has finished (that sample is not produced). */
    bool nextLevel (float rate, float& levelOut) noexcept;

    /** Levels for up to numSamples output samples, exactly as numSamples calls of nextLevel would
        give them. Returns how many were produced before the envelope finished (numSamples when it
        did not). When the level cannot change over the produced samples (holding after the last
        segment) it sets isConstant, stores the level in constantLevel and leaves levels untouched. */
    int renderLevels (float* levels, int numSamples, float rate, bool& isConstant, float& constantLevel) noexcept
    {
        if (! released && samplesLeft == -1.0f)
        {
            // Holding: the level cannot change until the release.
            isConstant = (double) level > zp::EngineConstants::silenceLevel;
            constantLevel = level;
            return isConstant ? numSamples : 0;
        }

        isConstant = false;
        return renderChangingLevels (levels, numSamples, rate);
    }

    /** Begins (or re-times) the release. A release override of 0 or more seconds wins; a one-shot
        sound without an override keeps its level until its samples end. */
    void startRelease (float rate, bool oneShot, float releaseOverride) noexcept;

    bool isReleased() const noexcept { return released; }
    float getOffset() const noexcept { return offset; }
    float getLevel() const noexcept { return level; }
    float getReleaseLevel() const noexcept { return releaseLevel; }
    float getSamplesLeft() const noexcept { return samplesLeft; }
    int getSegmentIndex() const noexcept { return segmentIndex; }
    int getNumSegments() const noexcept { return (int) segmentTimes.size(); }
    float getReleaseTime() const noexcept { return releaseTime; }
    int getReleaseSamples() const noexcept { return releaseSamples; }
    float getReleaseStep() const noexcept { return releaseStep; }

private:
    void beginSegment (float rate) noexcept;
    void beginCurve() noexcept;
    int renderChangingLevels (float* levels, int numSamples, float rate) noexcept;
    int renderFallingRelease (float* levels, int numSamples) noexcept;

    // Definition
    float offset = 0.0f;
    float startLevel = 0.0f;
    std::vector<float> segmentTimes;
    std::vector<float> segmentLevels;
    float releaseTime = 0.0f;
    bool exponential = false;

    // Running state
    int segmentIndex = -1;
    float targetLevel = 0.0f;
    float step = 0.0f;
    float level = 0.0f;
    float samplesLeft = -1.0f;
    bool released = false;
    float releaseLevel = 1.0f;
    float releaseStep = 0.0f;
    int releaseSamples = 0;

    // Running state of the exponential curve: the level and the release factor kept in double
    // (a float ratio near 1 would bend a long fall by a fraction of a decibel).
    bool multiplying = false;      ///< the current segment falls by a ratio
    double exactLevel = 0.0;
    double ratio = 1.0;
    bool releaseFalling = false;   ///< the release falls by a ratio
    double releaseFactor = 1.0;
    double releaseRatio = 1.0;
    int releaseLeft = 0;

    JUCE_LEAK_DETECTOR (SegmentEnvelope)
};
