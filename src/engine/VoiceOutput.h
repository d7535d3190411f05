#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zp
{
/** The output stage of one voice: its mixed layers, times the single layer's weight where the
    mix left it out, times the envelope's levels, added into the host's buffer with the block's
    channel gains (the sound's gain and pan, the patch's and key group's gain and pan); a
    one-channel buffer takes the average of both sides.

    Runs on the audio thread for every chunk of every voice, so it lives in this header and
    compiles into the voice's chunk loop: at 64-frame blocks a call of its own per chunk would be
    a noticeable share of a voice's cost. Touches nothing but the buffer it is given. */
class VoiceOutput
{
public:
    /** Left and right factors of a pan, clamped to -1..1: the far side falls linearly to 0, the
        near side stays at 1 (a value beyond the ends would turn one side's phase over). */
    struct Pan
    {
        float left = 1.0f, right = 1.0f;

        static Pan of (float pan) noexcept
        {
            const auto p = juce::jlimit (-1.0f, 1.0f, pan);
            return { p <= 0.0f ? 1.0f : 1.0f - p, p >= 0.0f ? 1.0f : 1.0f + p };
        }
    };

    /** Writes from startSample on into the buffer's first channel and, when it has one, its
        second, with channel gains soundGain x sound pan x gain x pan, multiplied in that order.
        False when the buffer has no channel. */
    bool begin (juce::AudioBuffer<float>& buffer, int startSample, float soundGain, Pan sound, float gain, Pan pan) noexcept
    {
        const auto numChannels = buffer.getNumChannels();

        if (numChannels < 1)
            return false;

        gainLeft = soundGain * sound.left * gain * pan.left;
        gainRight = soundGain * sound.right * gain * pan.right;
        left = buffer.getWritePointer (0, startSample);
        right = numChannels > 1 ? buffer.getWritePointer (1, startSample) : nullptr;
        return true;
    }

    /** Adds count samples at the current place: ((mix x weight) x level) x channel gain, the
        level levels[i], or steadyLevel for every sample when steady. */
    void add (const float* mix, float weight, const float* levels, bool steady, float steadyLevel, int count) const noexcept
    {
        if (right != nullptr && steady)
            addStereoSteady (mix, weight, steadyLevel, gainLeft, gainRight, left, right, count);
        else if (right != nullptr)
            addStereo (mix, levels, weight, gainLeft, gainRight, left, right, count);
        else
            addMono (mix, levels, steady, steadyLevel, weight, gainLeft, gainRight, left, count);
    }

    /** Adds count samples whose levels differ between the sides (a moving pan):
        ((mix x weight) x level) x channel gain, on each side its own level. */
    void addPanned (const float* mix, float weight, const float* levelsLeft, const float* levelsRight, int count) const noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const auto a = mix[i] * weight;
            const auto l = a * levelsLeft[i] * gainLeft;
            const auto r = a * levelsRight[i] * gainRight;

            if (right != nullptr)
            {
                left[i] += l;
                right[i] += r;
            }
            else
            {
                left[i] += (l + r) * 0.5f;
            }
        }
    }

    /** Moves the current place on by a chunk of n samples. */
    void advance (int n) noexcept
    {
        left += n;

        if (right != nullptr)
            right += n;
    }

    float getGainLeft() const noexcept { return gainLeft; }
    float getGainRight() const noexcept { return gainRight; }

private:
    static void addStereo (const float* __restrict mix, const float* __restrict levels, float weight, float gl,
                           float gr, float* __restrict l, float* __restrict r, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto a = mix[i] * weight * levels[i];
            l[i] += a * gl;
            r[i] += a * gr;
        }
    }

    static void addStereoSteady (const float* __restrict mix, float weight, float level, float gl, float gr,
                                 float* __restrict l, float* __restrict r, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto a = mix[i] * weight * level;
            l[i] += a * gl;
            r[i] += a * gr;
        }
    }

    static void addMono (const float* __restrict mix, const float* levels, bool steady, float steadyLevel, float weight,
                         float gl, float gr, float* __restrict out, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto a = mix[i] * weight * (steady ? steadyLevel : levels[i]);
            out[i] += (a * gl + a * gr) * 0.5f;
        }
    }

    float gainLeft = 0.0f, gainRight = 0.0f;
    float* left = nullptr;
    float* right = nullptr;
};
} // namespace zp
