#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

/** One slot of the streaming pool: a ring of two halves that a voice plays from while the
    loader fills the other half. Its capacity is fixed when it is made. */
struct DfdRingBuffer
{
    /** One channel of 2 * loadFrames samples, all zero, free. */
    explicit DfdRingBuffer (int loadFrames);

    enum StatusByte
    {
        firstHalfRequested = 0,
        secondHalfRequested = 1,
        firstHalfLoaded = 2,
        secondHalfLoaded = 3
    };

    int getHalfCapacity() const noexcept { return audio.getNumSamples() / 2; }

    bool free = true;
    juce::AudioBuffer<float> audio;
    float* channel0 = nullptr;
    float* channel1 = nullptr;

    /** Shared between the audio thread and the loader: written with release ordering after the
        frames they describe, read with acquire ordering. */
    std::array<std::atomic<std::uint8_t>, 4> status {};

    /** What each half holds: the generation of the note that asked for it and the block of frames
        (tagOf), or noHalf. The loader stores it with release ordering once the half's frames are
        written; a voice reads a half's frames only after seeing its own generation and block here
        (acquire), so it never reads frames being written, nor frames a load of an earlier holder
        of the ring left behind. */
    std::array<std::atomic<std::uint64_t>, 2> halfContent {};

    static constexpr std::uint64_t noHalf = ~(std::uint64_t) 0;

    static constexpr std::uint64_t tagOf (std::uint32_t generation, int block) noexcept
    {
        return ((std::uint64_t) generation << 32) | (std::uint32_t) block;
    }

    /** Loads queued or running for this ring (counted by the loader jobs). The pool hands a ring
        with none to a new note first, and keeps such rings when it drops rings that are too small. */
    std::atomic<int> jobsInFlight { 0 };

    /** Changes on every acquisition and release, so each holder of the ring has its own number;
        a load queued under an older number is stale and writes nothing once it sees the change. */
    std::atomic<std::uint32_t> generation { 0 };

    /** Held by a loader job from its generation check to the end of its writing, so a stale load
        that passed its check before the ring changed hands has finished writing before any load
        of the new holder starts. Only the loader's threads take it, never the audio thread. */
    juce::CriticalSection loadLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DfdRingBuffer)
};
