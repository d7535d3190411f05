#include "StreamedFrameReader.h"

#include "SampleLoader.h"
#include "StreamingRuntime.h"

#include "samplebin/MemoryMappedBinReader.h"
#include "samplebin/SampleEntry.h"

#include <algorithm>
#include <cmath>

namespace zp
{
float StreamedFrameReader::frameNotLoaded (std::int64_t j, int block, bool counts) const noexcept
{
    // Faster than real time the loader cannot keep up by timing, so the frame is read here and
    // the output stays exact. In real time the audio thread never touches the file.
    if (offline && sample != nullptr && sample->reader != nullptr)
    {
        float value[2] = {};
        sample->reader->getSample (j, value);
        return value[0];
    }

    // A neighbour the interpolation reads at weight zero costs nothing: its block is not late
    // (yet).
    if (counts && block != lastLateBlock)
    {
        lastLateBlock = block;

        if (lateLoads != nullptr)
            lateLoads->fetch_add (1, std::memory_order_relaxed);
    }

    return 0.0f;
}

bool StreamedFrameReader::attachRing (zp::StreamingRuntime& streaming, int loadFrames, int loadAtFramesLeft, int preloadFrames,
                                      int inMemory) noexcept
{
    auto* ring = streaming.acquireRingBuffer();

    if (ring == nullptr)
        return false;

    const auto segment = std::min (loadFrames, ring->getHalfCapacity());
    ringFormat = SampleFrames::formatFor (sample->bitsPerSample);

    if (segment < 1 || ! ring->canHold (ringFormat))
    {
        streaming.releaseRingBuffer (*ring);
        return false;
    }

    ringBuffer = ring;
    ringFrames = ring->getFrames();
    segmentFrames = segment;
    numSegments = std::max (2, std::min (ring->getCapacity() / segment, ring->getNumSegments()));

    // A block can be asked for only once the note has played past the one its segment held, so a
    // longer lead than the ring less a segment could never be kept.
    loadAhead = juce::jlimit (1, std::max (1, (numSegments - 1) * segment - 1), loadAtFramesLeft);
    plannedBlock = streaming.getPlan().blockFrames;
    ringGeneration = ring->getGeneration();
    lateLoads = &streaming.lateLoads;
    offline = streaming.isOfflineRendering();
    framesInMemory = std::max (1, std::min (preloadFrames, inMemory));
    return true;
}

void StreamedFrameReader::releaseRing (zp::StreamingRuntime* streaming) noexcept
{
    // A second stop must not hand back a ring that another voice has taken in the meantime.
    if (ringBuffer != nullptr && streaming != nullptr)
        streaming->releaseRingBuffer (*ringBuffer);

    ringBuffer = nullptr;
    ringFrames = nullptr;
}

std::int64_t StreamedFrameReader::framesAhead (float increment) const noexcept
{
    // The longest host block planned for, at this note's increment, plus the lead: a block
    // asked for now has then arrived before the next host block reads it, with the lead's
    // playing time to spare.
    const auto block = plannedBlock > 0 ? std::ceil ((double) plannedBlock * std::min ((double) increment, 1.0e9)) : 0.0;
    return (std::int64_t) loadAhead + (std::int64_t) block;
}

void StreamedFrameReader::queueLoads (SampleLoader& loader, std::atomic<std::uint64_t>* queued, std::int64_t current,
                                      std::int64_t last, float increment, int length) noexcept
{
    auto* ring = ringBuffer;

    if (ring == nullptr || segmentFrames < 1 || numSegments < 2)
        return;

    const auto preload = (std::int64_t) framesInMemory;
    const auto segment = (std::int64_t) segmentFrames;
    const auto ahead = framesAhead (increment);

    // Blocks already played past (a block that moved further than the ring holds) are not
    // loaded any more: their frames were played as late.
    if (current >= preload)
        nextBlock = std::max (nextBlock, (int) ((current - preload) / segment));

    for (;;)
    {
        const auto block = nextBlock;
        const auto start = preload + (std::int64_t) block * segment;

        if (start >= length || last <= start - ahead)
            return;

        // Block b goes into the segment that holds block b - N. While the note still plays that
        // one, the load must wait for a later block: its frames come late, but no later block is
        // ever skipped.
        if (block >= numSegments && current < preload + (std::int64_t) (block - numSegments + 1) * segment)
            return;

        const auto target = segmentOf (block);
        const auto numFrames = (int) std::min (segment, (std::int64_t) length - start);
        SampleLoader::Request request;
        request.sample = sample;
        request.ring = ring;
        request.destinationOffset = target * (int) segment;
        request.segment = target;
        request.startFrame = (int) start;
        request.numFrames = numFrames;
        request.block = block;
        request.generation = ringGeneration;

        // A full queue means the loader is far behind: the block is asked for again on the
        // next render rather than skipped.
        if (! loader.queue (request))
            return;

        if (queued != nullptr)
            queued->fetch_add (1, std::memory_order_relaxed);

        ++nextBlock;
    }
}
} // namespace zp
