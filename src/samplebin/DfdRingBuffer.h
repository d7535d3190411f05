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

    /** The block of frames each half holds, -1 for none. The loader stores it with release
        ordering once the half's frames are written; a voice reads a half's frames only after
        seeing its own block here (acquire), so it never reads frames being written. */
    std::array<std::atomic<int>, 2> halfBlock {};

    /** Loads queued or running for this ring. A ring with loads in flight is not handed to a new
        note, so a late load never writes into frames another note plays. */
    std::atomic<int> jobsInFlight { 0 };

    /** Changes on every acquisition and release; a load queued under an older number is stale
        and reads nothing. */
    std::atomic<std::uint32_t> generation { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DfdRingBuffer)
};
