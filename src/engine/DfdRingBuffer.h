#pragma once

#include "samplebin/SampleFrames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <atomic>
#include <cstdint>

/** One slot of the streaming pool: a ring of segments that a voice plays from while the loader
    fills the segments ahead. Its capacity is fixed when it is made; the holder decides how long
    its segments are (the loads it asks for) and so how many the ring holds, up to
    getNumSegments() (two halves for the shortest rings).

    The protocol between the holder (a voice, on the audio thread) and the loader:
    - the holder acquire()s the ring and gets a generation of its own;
    - the loader, serving a request made under that generation, checks isHeldBy(), withdraws the
      segment it is about to fill (beginWriting), writes the frames and publish()es the segment;
    - the holder reads a segment's frames only while holds() names its generation and block;
    - the holder release()s the ring; loads asked for under the old generation are stale.
    Loads are counted from the moment they are queued until the loader is done with them, so
    the pool can prefer rings no load will still write into.

    A holder's frames are kept at its sample's stored depth (SampleFrames::formatFor its width):
    the ring is made for the widest depth its pool serves, and a narrower holder reads and writes
    the front of the storage as an array of its own type (segment s from s * L of that type on). */
class DfdRingBuffer
{
public:
    /** One channel of 2 * loadFrames values of the format, all zero, free. */
    explicit DfdRingBuffer (int loadFrames, zp::SampleFrames::Format widest = zp::SampleFrames::Format::float32);

    /** A ring's length in frames. */
    struct Capacity
    {
        int frames = 0;
    };

    /** One channel of that many values of the format, all zero, free. */
    DfdRingBuffer (Capacity, zp::SampleFrames::Format widest);

    int getCapacity() const noexcept { return audio.getNumSamples(); }
    int getHalfCapacity() const noexcept { return audio.getNumSamples() / 2; }

    /** Segments the ring keeps apart at most: two, or one per shortest load that fits. */
    int getNumSegments() const noexcept { return (int) numSegments; }
    const zp::SampleFrames& getAudio() const noexcept { return audio; }
    const void* getFrames() const noexcept { return audio.getReadPointer (0); }

    /** Whether a holder whose frames are stored in this format fits the ring. */
    bool canHold (zp::SampleFrames::Format f) const noexcept
    {
        return zp::SampleFrames::bytesPerValue (f) <= zp::SampleFrames::bytesPerValue (audio.getFormat());
    }

    /** Only the pool changes this, on the audio thread. */
    bool isFree() const noexcept { return free; }

    //==============================================================================
    // The holder's side (audio thread).

    /** Marks the ring held under a new generation, with no segment held; returns that generation. */
    std::uint32_t acquire() noexcept;

    /** Gives the ring back: its generation moves on, so loads still queued for the holder are
        stale, and it holds no segment any more. */
    void release() noexcept;

    /** Whether the segment holds the given block written for the holder of that generation.
        Reads with acquire ordering, so once true the segment's frames are visible. */
    bool holds (int segment, std::uint32_t holderGeneration, int block) const noexcept;

    std::uint32_t getGeneration() const noexcept { return generation.load (std::memory_order_acquire); }

    //==============================================================================
    // The loader's side.

    /** Whether a load asked for under this generation is still wanted. */
    bool isHeldBy (std::uint32_t holderGeneration) const noexcept { return getGeneration() == holderGeneration; }

    /** Withdraws the segment before its frames are overwritten, and returns the ring's storage
        to write (see the class notes for where a segment lies at a given depth). */
    void* beginWriting (int segment) noexcept;

    /** Marks the segment as holding the block for that generation, with release ordering after
        the frames written. */
    void publish (int segment, std::uint32_t holderGeneration, int block) noexcept;

    //==============================================================================
    // Loads queued or being served for this ring.

    void loadQueued() noexcept { loadsInFlight.fetch_add (1, std::memory_order_acq_rel); }
    void loadDone() noexcept { loadsInFlight.fetch_sub (1, std::memory_order_acq_rel); }
    bool hasLoadsInFlight() const noexcept { return getLoadsInFlight() > 0; }
    int getLoadsInFlight() const noexcept { return loadsInFlight.load (std::memory_order_acquire); }

private:
    static constexpr std::uint64_t noBlock = ~(std::uint64_t) 0;

    static constexpr std::uint64_t tagOf (std::uint32_t holderGeneration, int block) noexcept
    {
        return ((std::uint64_t) holderGeneration << 32) | (std::uint32_t) block;
    }

    void clearSegments() noexcept;

    zp::SampleFrames audio;
    bool free = true;

    /** What each segment holds: tagOf the generation and block it was written for, or noBlock. */
    size_t numSegments = 2;
    std::unique_ptr<std::atomic<std::uint64_t>[]> segmentContent;

    std::atomic<int> loadsInFlight { 0 };

    /** Changes on every acquisition and release, so each holder of the ring has its own number. */
    std::atomic<std::uint32_t> generation { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DfdRingBuffer)
};
