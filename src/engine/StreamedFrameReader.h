#pragma once

#include "samplebin/DfdRingBuffer.h"
#include "samplebin/SampleFrames.h"

#include <atomic>
#include <cstdint>

class SampleBin;
class SampleLoader;
struct SampleEntry;

namespace zp
{
/** Where the frames of one layer's sample are read from: memory for a whole sample; for a
    streamed one the preloaded start (P frames) from memory and the rest from a ring of two
    halves of L frames that the loader fills, a block of L frames at a time, while the note plays
    the other half. The streaming job puts frame P + b*L + r of block b at (b mod 2) * L + r.

    Everything here runs on the audio thread. A half is read only once the loader has published
    it for the block wanted under this note's generation of the ring; loads are asked for by
    queueing requests, never by waiting, and in real time the file is never touched. */
struct StreamedFrameReader
{
    const void* frames = nullptr;   ///< the frames held in memory, stored as `format`
    SampleFrames::Format format = SampleFrames::Format::float32;
    SampleEntry* sample = nullptr;
    DfdRingBuffer* ringBuffer = nullptr;  ///< the ring a streamed layer plays from, else null

    /** Frames of the sample held in memory: all of a whole sample, the preloaded start (P) of a
        streamed one. Frames from here on come from the ring. */
    int framesInMemory = 0;
    const void* ringFrames = nullptr;   ///< the ring's frames, stored as ringFormat
    SampleFrames::Format ringFormat = SampleFrames::Format::float32;
    int ringSpan = 0;               ///< two ring halves (2L), in frames
    int ringHalf = 0;               ///< frames per ring half and per loaded block (L)
    int loadAhead = 0;              ///< A: a block is asked for this many frames before it is needed
    int nextBlock = 0;              ///< the first ring block not yet asked for
    std::uint32_t ringGeneration = 0;
    bool offline = false;           ///< frames not loaded yet are read from the mapping
    mutable int lastLateBlock = -1; ///< the last block counted as late
    std::atomic<std::uint64_t>* lateLoads = nullptr;

    /** Frame j of the sample (j >= 0): from memory, or past the preloaded start from the ring
        half that holds its block. */
    float frame (std::int64_t j) const noexcept
    {
        if (j < framesInMemory)
            return storedFrame (frames, format, j);

        const auto offset = j - framesInMemory;
        const auto block = (int) (offset / ringHalf);
        const auto half = block & 1;

        if (ringBuffer != nullptr && halfHolds (half, block))
            return storedFrame (ringFrames, ringFormat, half * ringHalf + (int) (offset % ringHalf));

        return frameNotLoaded (j, block);
    }

    /** Value i of frames stored as the format, as the float a full-width decode gives. */
    static float storedFrame (const void* values, SampleFrames::Format f, std::int64_t i) noexcept
    {
        switch (f)
        {
            case SampleFrames::Format::int8:  return storedToFloat (static_cast<const std::int8_t*> (values)[i]);
            case SampleFrames::Format::int16: return storedToFloat (static_cast<const std::int16_t*> (values)[i]);
            case SampleFrames::Format::float32:
            default:                          return static_cast<const float*> (values)[i];
        }
    }

    /** Whether the ring's half holds this block, loaded for this note (acquire: its frames are
        then complete). */
    bool halfHolds (int half, int block) const noexcept { return ringBuffer->holds (half, ringGeneration, block); }

    /** A frame whose block has not arrived: read from the mapping offline, else silence, counted
        once per block as a late load. */
    float frameNotLoaded (std::int64_t j, int block) const noexcept;

    //==============================================================================
    /** Frames k and k + 1 for frames in memory and in the ring both stored as T: the format is
        not asked for every frame, and where both frames lie in one part (memory, or one ring
        block) that part is found once. */
    template <typename T>
    struct Typed
    {
        const StreamedFrameReader& s;

        float at (std::int64_t j) const noexcept
        {
            if (j < s.framesInMemory)
                return storedToFloat (static_cast<const T*> (s.frames)[j]);

            const auto offset = j - s.framesInMemory;
            const auto block = (int) (offset / s.ringHalf);
            const auto half = block & 1;

            if (s.ringBuffer != nullptr && s.halfHolds (half, block))
                return storedToFloat (static_cast<const T*> (s.ringFrames)[half * s.ringHalf + (int) (offset % s.ringHalf)]);

            return s.frameNotLoaded (j, block);
        }

        void pair (std::int64_t k, float& a, float& b) const noexcept
        {
            if (k + 1 < s.framesInMemory)
            {
                const auto* p = static_cast<const T*> (s.frames) + k;
                a = storedToFloat (p[0]);
                b = storedToFloat (p[1]);
                return;
            }

            if (k >= s.framesInMemory)
            {
                const auto offset = k - s.framesInMemory;
                const auto block = (int) (offset / s.ringHalf);
                const auto within = (int) (offset % s.ringHalf);
                const auto half = block & 1;

                // A half the note holds stays its own until the note moves past the block, so one
                // look at it serves both frames.
                if (within + 1 < s.ringHalf && s.ringBuffer != nullptr && s.halfHolds (half, block))
                {
                    const auto* p = static_cast<const T*> (s.ringFrames) + half * s.ringHalf + within;
                    a = storedToFloat (p[0]);
                    b = storedToFloat (p[1]);
                    return;
                }
            }

            a = at (k);
            b = at (k + 1);
        }
    };

    /** Frames k and k + 1 where memory and ring differ in format: asked for every frame. */
    struct Any
    {
        const StreamedFrameReader& s;

        void pair (std::int64_t k, float& a, float& b) const noexcept
        {
            a = s.frame (k);
            b = s.frame (k + 1);
        }
    };

    /** Calls fn with the pair reader that fits these frames (Typed<T> or Any) and returns its
        result: the format is looked at once per run, not once per frame. */
    template <typename Fn>
    decltype (auto) withPairReader (Fn&& fn) const
    {
        if (ringBuffer != nullptr && ringFormat != format)
            return fn (Any { *this });

        return withStoredType (format, [&] (auto t) { return fn (Typed<decltype (t)> { *this }); });
    }

    //==============================================================================
    /** Takes a ring from the bin's pool for the frames past the preloaded start of `sample`
        (set, with frames and format, before): halves of at most loadFrames, a block asked for
        loadAtFramesLeft frames ahead (held below L), the first min (preloadFrames, inMemory)
        frames (at least one) from memory. False, with any ring taken handed back, when no ring
        is free or the ring cannot hold the sample's depth. */
    bool attachRing (SampleBin&, int loadFrames, int loadAtFramesLeft, int preloadFrames, int inMemory) noexcept;

    /** The first block to ask for when the note starts at this frame: a start past the preloaded
        part wants the block it starts in at once. */
    void startAt (std::int64_t startFrame) noexcept
    {
        nextBlock = startFrame < framesInMemory ? 0 : (int) ((startFrame - framesInMemory) / ringHalf);
    }

    /** Hands the ring back to the bin's pool, exactly once. */
    void releaseRing (SampleBin*) noexcept;

    /** Asks the loader for every block that this block's reads come within A of, from nextBlock
        on: `current` is the frame the layer is in, `last` the last whole frame this block reads,
        `length` the frames the layer plays. Each request queued is counted in `queued` (may be
        null). */
    void queueLoads (SampleLoader&, std::atomic<std::uint64_t>* queued, std::int64_t current, std::int64_t last,
                     int length) noexcept;
};
} // namespace zp
