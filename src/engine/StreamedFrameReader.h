#pragma once

#include "engine/DfdRingBuffer.h"
#include "samplebin/SampleFrames.h"

#include <atomic>
#include <cstdint>

namespace zp { class StreamingRuntime; }
class SampleLoader;
struct SampleEntry;

namespace zp
{
/** Where the frames of one layer's sample are read from: memory for a whole sample; for a
    streamed one the preloaded start (P frames) from memory and the rest from a ring of N
    segments of L frames that the loader fills, a block of L frames at a time, ahead of the
    segment the note plays. The streaming job puts frame P + b*L + r of block b at
    (b mod N) * L + r.

    Everything here runs on the audio thread. A segment is read only once the loader has
    published it for the block wanted under this note's generation of the ring; loads are asked
    for by queueing requests, never by waiting, and in real time the file is never touched. */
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
    int segmentFrames = 0;          ///< frames per ring segment and per loaded block (L)
    int numSegments = 0;            ///< segments of the ring (N)
    int loadAhead = 0;              ///< A: a load has this many frames of playback to arrive
    int plannedBlock = 0;           ///< the longest host block the ring is sized for (0: no plan)
    int nextBlock = 0;              ///< the first ring block not yet asked for
    std::uint32_t ringGeneration = 0;
    bool offline = false;           ///< frames not loaded yet are read from the mapping
    mutable int lastLateBlock = -1; ///< the last block counted as late
    std::atomic<std::uint64_t>* lateLoads = nullptr;

    /** Frame j of the sample (j >= 0): from memory, or past the preloaded start from the ring
        segment that holds its block. A frame whose block has not arrived reads as silence and,
        when it counts (it is weighed into the output), makes its block a late one. */
    float frame (std::int64_t j, bool counts = true) const noexcept
    {
        if (j < framesInMemory)
            return storedFrame (frames, format, j);

        const auto offset = j - framesInMemory;
        const auto block = (int) (offset / segmentFrames);
        const auto segment = segmentOf (block);

        if (ringBuffer != nullptr && ringBuffer->holds (segment, ringGeneration, block))
            return storedFrame (ringFrames, ringFormat, segment * segmentFrames + (int) (offset % segmentFrames));

        return frameNotLoaded (j, block, counts);
    }

    /** The ring segment a block goes into. */
    int segmentOf (int block) const noexcept { return numSegments == 2 ? (block & 1) : block % numSegments; }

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

    /** Whether the ring's segment holds this block, loaded for this note (acquire: its frames
        are then complete). */
    bool halfHolds (int segment, int block) const noexcept { return ringBuffer->holds (segment, ringGeneration, block); }

    /** Whether the block has arrived in its segment for this note. */
    bool blockHeld (int block) const noexcept { return halfHolds (segmentOf (block), block); }

    /** A frame whose block has not arrived: read from the mapping offline, else silence; a frame
        that counts makes its block a late load, once per block. */
    float frameNotLoaded (std::int64_t j, int block, bool counts) const noexcept;

    //==============================================================================
    /** Frames k and k + 1 for frames in memory and in the ring both stored as T: the format is
        not asked for every frame, and where both frames lie in one part (memory, or one ring
        block) that part is found once. */
    template <typename T>
    struct Typed
    {
        const StreamedFrameReader& s;

        float at (std::int64_t j, bool counts) const noexcept
        {
            if (j < s.framesInMemory)
                return storedToFloat (static_cast<const T*> (s.frames)[j]);

            const auto offset = j - s.framesInMemory;
            const auto block = (int) (offset / s.segmentFrames);
            const auto segment = s.segmentOf (block);

            if (s.ringBuffer != nullptr && s.halfHolds (segment, block))
                return storedToFloat (static_cast<const T*> (s.ringFrames)[segment * s.segmentFrames + (int) (offset % s.segmentFrames)]);

            return s.frameNotLoaded (j, block, counts);
        }

        /** Frames k and k + 1; the second only counts as late when it is weighed in (at a
            position on frame k exactly, it is not). */
        void pair (std::int64_t k, float& a, float& b, bool secondCounts = true) const noexcept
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
                const auto block = (int) (offset / s.segmentFrames);
                const auto within = (int) (offset % s.segmentFrames);
                const auto segment = s.segmentOf (block);

                // A segment the note holds stays its own until the note moves past the block, so
                // one look at it serves both frames.
                if (within + 1 < s.segmentFrames && s.ringBuffer != nullptr && s.halfHolds (segment, block))
                {
                    const auto* p = static_cast<const T*> (s.ringFrames) + segment * s.segmentFrames + within;
                    a = storedToFloat (p[0]);
                    b = storedToFloat (p[1]);
                    return;
                }
            }

            a = at (k, true);
            b = at (k + 1, secondCounts);
        }
    };

    /** Frames k and k + 1 where memory and ring differ in format: asked for every frame. */
    struct Any
    {
        const StreamedFrameReader& s;

        void pair (std::int64_t k, float& a, float& b, bool secondCounts = true) const noexcept
        {
            a = s.frame (k);
            b = s.frame (k + 1, secondCounts);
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
    /** Takes a ring from the streaming pool for the frames past the preloaded start of `sample`
        (set, with frames and format, before): segments of at most loadFrames, as many as the
        ring holds (at least two), a lead of loadAtFramesLeft frames (held below the ring less a
        segment), the first min (preloadFrames, inMemory) frames (at least one) from memory.
        False, with any ring taken handed back, when no ring is free or the ring cannot hold the
        sample's depth. */
    bool attachRing (zp::StreamingRuntime&, int loadFrames, int loadAtFramesLeft, int preloadFrames, int inMemory) noexcept;

    /** The first block to ask for when the note starts at this frame: a start past the preloaded
        part wants the block it starts in at once. */
    void startAt (std::int64_t startFrame) noexcept
    {
        nextBlock = startFrame < framesInMemory ? 0 : (int) ((startFrame - framesInMemory) / segmentFrames);
    }

    /** Hands the ring back to the streaming pool, exactly once. */
    void releaseRing (zp::StreamingRuntime*) noexcept;

    /** Frames ahead of the last frame a host block reads within which a block is asked for: the
        lead, and with a plan the frames the longest host block reads at this increment, so that
        the next host block finds its frames asked for. */
    std::int64_t framesAhead (float increment) const noexcept;

    /** Asks the loader for every block that this block's reads come within framesAhead of, from
        nextBlock on, as far as the ring has a segment the note has played past: `current` is the
        frame the layer is in, `last` the last whole frame this block reads, `increment` the
        layer's, `length` the frames the layer plays. Each request queued is counted in `queued`
        (may be null). */
    void queueLoads (SampleLoader&, std::atomic<std::uint64_t>* queued, std::int64_t current, std::int64_t last,
                     float increment, int length) noexcept;
};
} // namespace zp
