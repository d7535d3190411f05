#include "SegmentEnvelope.h"

#include "EngineConstants.h"

#include <cmath>
#include <limits>

SegmentEnvelope::SegmentEnvelope()
{
    // Attack, hold and decay: reserved here so that loading a note never allocates.
    segmentTimes.reserve (3);
    segmentLevels.reserve (3);
}

void SegmentEnvelope::setSegment (int index, float time, float level_)
{
    if (juce::isPositiveAndBelow (index, (int) segmentTimes.size()))
    {
        segmentTimes[(size_t) index] = time;
        segmentLevels[(size_t) index] = level_;
        return;
    }

    segmentTimes.push_back (time);
    segmentLevels.push_back (level_);
}

void SegmentEnvelope::setAHDSR (float offsetSeconds, float attack, float hold, float decay, float sustainLevel, float release)
{
    offset = offsetSeconds;
    startLevel = 0.0f;
    setSegment (0, attack, 1.0f);
    setSegment (1, hold, 1.0f);
    setSegment (2, decay, sustainLevel);
    releaseTime = release;
}

bool SegmentEnvelope::applyAttackOverride (float attackSeconds)
{
    if (attackSeconds < 0.0f)
        return false;

    const auto currentAttack = segmentTimes.empty() ? 0.0f : segmentTimes.front();

    if (! (attackSeconds >= currentAttack))
        return false;

    setSegment (0, attackSeconds, 1.0f);
    return true;
}

void SegmentEnvelope::startEnvelope (float rate) noexcept
{
    released = false;
    releaseLevel = 1.0f;
    level = targetLevel = startLevel;
    step = 0.0f;
    samplesLeft = -1.0f;
    segmentIndex = 0;
    releaseFalling = false;

    if (! segmentTimes.empty())
    {
        targetLevel = segmentLevels.front();
        samplesLeft = rate * segmentTimes.front() + 1.0f;
        step = (targetLevel - startLevel) / samplesLeft;
    }

    beginCurve();
}

void SegmentEnvelope::beginCurve() noexcept
{
    multiplying = false;

    if (! exponential || ! (targetLevel < level) || ! (samplesLeft > 0.0f) || ! std::isfinite (samplesLeft))
        return;

    // A fall even in decibels never reaches zero: one to silence aims at the floor and takes
    // its level of zero when it ends. A level already below the floor falls linearly.
    const auto end = std::max ((double) targetLevel, zp::EngineConstants::curveFloorLevel);

    if (! (end < (double) level))
        return;

    // The segment takes ceil (samplesLeft) steps; the last lands on its level.
    ratio = std::pow (end / (double) level, 1.0 / std::ceil ((double) samplesLeft));
    exactLevel = level;
    multiplying = true;
}

void SegmentEnvelope::beginSegment (float rate) noexcept
{
    // The finished segment's end level is taken as it is, so rounding does not accumulate
    // across segments; the level does not move on this sample.
    const auto index = (size_t) segmentIndex;
    level = targetLevel;
    samplesLeft = rate * segmentTimes[index] + 1.0f;
    targetLevel = segmentLevels[index];
    step = (targetLevel - level) / samplesLeft;
    beginCurve();
}

bool SegmentEnvelope::nextLevel (float rate, float& levelOut) noexcept
{
    if (released)
    {
        levelOut = level * releaseLevel;

        if (releaseFalling)
        {
            releaseFactor *= releaseRatio;
            releaseLevel = (float) releaseFactor;
            return --releaseLeft > 0;
        }

        releaseLevel += releaseStep;

        if (! std::isfinite (releaseLevel))
            releaseLevel = 0.0f;

        return releaseLevel > 0.0f;
    }

    if (samplesLeft > 0.0f)
    {
        if (multiplying)
        {
            exactLevel *= ratio;
            level = (float) exactLevel;
        }
        else
        {
            level += step;
        }

        samplesLeft -= 1.0f;
    }
    else if (samplesLeft == -1.0f)
    {
        if ((double) level <= zp::EngineConstants::silenceLevel)
            return false;
    }
    else
    {
        if (multiplying)
        {
            // A fall by a ratio ends exactly on its level (zero for one to silence).
            multiplying = false;
            level = targetLevel;
        }

        step = 0.0f;
        samplesLeft = -1.0f;
        ++segmentIndex;

        // After the last segment nothing is reloaded: the accumulated level is held.
        if (segmentIndex < (int) segmentTimes.size())
            beginSegment (rate);
    }

    if (! std::isfinite (level))
        level = 0.0f;

    levelOut = level;
    return true;
}

int SegmentEnvelope::renderChangingLevels (float* levels, int numSamples, float rate) noexcept
{
    if (released && releaseFalling)
        return renderFallingRelease (levels, numSamples);

    if (released)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            levels[i] = level * releaseLevel;
            releaseLevel += releaseStep;

            if (! std::isfinite (releaseLevel))
                releaseLevel = 0.0f;

            if (releaseLevel <= 0.0f)
                return i;
        }

        return numSamples;
    }

    int i = 0;

    while (i < numSamples)
    {
        // Inside a segment: the steps nextLevel would take one by one, without deciding the
        // branch again for every sample. samplesLeft counts down by exact whole steps here
        // (below 2^23 a float holds every step), so the run is its ceiling.
        if (samplesLeft > 0.0f && samplesLeft < 8388608.0f)
        {
            const auto run = std::min (numSamples - i, (int) std::ceil (samplesLeft));

            if (multiplying)
            {
                auto e = exactLevel;
                const auto r = ratio;

                for (int k = 0; k < run; ++k)
                {
                    e *= r;
                    levels[i + k] = (float) e;
                }

                exactLevel = e;
                level = (float) e;
                samplesLeft -= (float) run;
                i += run;
                continue;
            }

            auto l = level;
            const auto s = step;

            for (int k = 0; k < run; ++k)
            {
                l += s;

                if (! std::isfinite (l))
                    l = 0.0f;

                levels[i + k] = l;
            }

            level = l;
            samplesLeft -= (float) run;
            i += run;
            continue;
        }

        if (! nextLevel (rate, levels[i]))
            return i;

        ++i;
    }

    return numSamples;
}

int SegmentEnvelope::renderFallingRelease (float* levels, int numSamples) noexcept
{
    // As nextLevel gives them, sample by sample.
    const auto l = level;
    auto f = releaseFactor;
    auto produced = numSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        levels[i] = l * (float) f;
        f *= releaseRatio;

        if (--releaseLeft <= 0)
        {
            produced = i;
            break;
        }
    }

    releaseFactor = f;
    releaseLevel = (float) f;
    return produced;
}

void SegmentEnvelope::startRelease (float rate, bool oneShot, float releaseOverride) noexcept
{
    float time = releaseTime;

    if (releaseOverride >= 0.0f)
    {
        time = releaseOverride;
    }
    else if (oneShot)
    {
        // No release of its own: the factor stays where it is and the note sounds until its
        // samples end.
        releaseStep = 0.0f;
        releaseFalling = false;
        released = true;
        return;
    }

    const auto samples = rate * time;

    // Truncated to whole samples; the bound keeps the conversion defined for any float.
    releaseSamples = samples >= 1.0f ? (int) std::min (samples, (float) std::numeric_limits<int>::max() / 2.0f) : 0;
    releaseStep = releaseSamples >= 1 ? (float) (-1.0 / (double) releaseSamples) : -1.0f;
    released = true;
    releaseFalling = exponential;

    if (releaseFalling)
    {
        // From the level sounding now (a re-timed release goes on from where it is) to the floor
        // on the sample where the linear factor would reach zero.
        const auto from = (double) level * (double) releaseLevel;
        releaseFactor = releaseLevel;
        releaseLeft = releaseSamples;
        releaseRatio = releaseSamples >= 1 && from > zp::EngineConstants::curveFloorLevel
                           ? std::pow (zp::EngineConstants::curveFloorLevel / from, 1.0 / (double) releaseSamples)
                           : 1.0;
    }
}
