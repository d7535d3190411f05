#include "engine/StreamedFrameReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace
{
/** Frames 0..3 in memory as 16-bit values k * 2^12, a ring of two 3-frame halves of the given
    format whose first half holds block 0 (frames 4..6, values 100 + frame) for this holder. */
struct ReaderRig
{
    explicit ReaderRig (zp::SampleFrames::Format ringFormat) : ring (3, ringFormat)
    {
        reader.frames = memory.data();
        reader.format = zp::SampleFrames::Format::int16;
        reader.framesInMemory = 4;
        reader.ringBuffer = &ring;
        reader.ringFrames = ring.getFrames();
        reader.ringFormat = ringFormat;
        reader.segmentFrames = 3;
        reader.numSegments = 2;
        reader.ringGeneration = ring.acquire();
        reader.lateLoads = &late;

        auto* storage = ring.beginWriting (0);

        for (int r = 0; r < 3; ++r)
        {
            if (ringFormat == zp::SampleFrames::Format::int16)
                static_cast<std::int16_t*> (storage)[r] = (std::int16_t) (100 + 4 + r);
            else
                static_cast<float*> (storage)[r] = (float) (100 + 4 + r);
        }

        ring.publish (0, reader.ringGeneration, 0);
    }

    /** The float a frame should read as: memory, the ring's value, or silence for block 1. */
    float expected (std::int64_t j) const
    {
        if (j < 4)
            return (float) j * 0x1p-3f;

        if (j >= 7)
            return 0.0f;

        return ring.getAudio().getFormat() == zp::SampleFrames::Format::int16 ? (float) (100 + j) * 0x1p-15f : (float) (100 + j);
    }

    std::vector<std::int16_t> memory { 0, 1 << 12, 2 << 12, 3 << 12 };
    DfdRingBuffer ring;
    std::atomic<std::uint64_t> late { 0 };
    zp::StreamedFrameReader reader;
};
} // namespace

TEST (StreamedFrameReader, ReadsMemoryThenTheHeldRingHalfAndCountsEachMissingBlockOnceAsLate)
{
    for (const auto format : { zp::SampleFrames::Format::int16, zp::SampleFrames::Format::float32 })
    {
        ReaderRig rig (format);

        // Frame pairs across the end of memory, inside the held block, across into the block
        // not loaded, and inside that block: by frame(), and by the reader a run would pick.
        for (std::int64_t k = 0; k < 9; ++k)
        {
            EXPECT_EQ (rig.reader.frame (k), rig.expected (k)) << (int) format << " " << k;

            float a = -1.0f, b = -1.0f;
            rig.reader.withPairReader ([&] (auto frames) { frames.pair (k, a, b); return 0; });
            EXPECT_EQ (a, rig.expected (k)) << (int) format << " " << k;
            EXPECT_EQ (b, rig.expected (k + 1)) << (int) format << " " << k;
        }

        EXPECT_EQ (rig.late.load(), 1u) << "block 1 never arrived, counted once";

        // A ring taken by another holder since: its halves are no longer this note's.
        rig.ring.release();
        rig.ring.acquire();
        EXPECT_EQ (rig.reader.frame (4), 0.0f);
        EXPECT_EQ (rig.late.load(), 2u);
    }
}

TEST (StreamedFrameReader, FirstBlockWantedIsTheOneTheNoteStartsIn)
{
    struct Case { std::int64_t start; int block; };

    for (const auto& c : { Case { 0, 0 }, Case { 3, 0 }, Case { 4, 0 }, Case { 6, 0 }, Case { 7, 1 }, Case { 13, 3 } })
    {
        zp::StreamedFrameReader reader;
        reader.framesInMemory = 4;
        reader.segmentFrames = 3;
        reader.nextBlock = 99;
        reader.startAt (c.start);
        EXPECT_EQ (reader.nextBlock, c.block) << c.start;
    }
}
