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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DfdRingBuffer)
};
