#include "StreamedFrameReader.h"

#include "SampleLoader.h"

#include "samplebin/MemoryMappedBinReader.h"
#include "samplebin/SampleBin.h"

#include <algorithm>

namespace zp
{
float StreamedFrameReader::frameNotLoaded (std::int64_t j, int block) const noexcept
{
    // Faster than real time the loader cannot keep up by timing, so the frame is read here and
    // the output stays exact. In real time the audio thread never touches the file.
    if (offline && sample != nullptr && sample->reader != nullptr)
    {
        float value[2] = {};
        sample->reader->getSample (j, value);
        return value[0];
    }

    if (block != lastLateBlock)
    {
        lastLateBlock = block;

        if (lateLoads != nullptr)
            lateLoads->fetch_add (1, std::memory_order_relaxed);
    }

    return 0.0f;
}

bool StreamedFrameReader::attachRing (SampleBin& bin, int loadFrames, int loadAtFramesLeft, int preloadFrames,
                                      int inMemory) noexcept
{
    auto* ring = bin.acquireRingBuffer();

    if (ring == nullptr)
        return false;

    const auto half = std::min (loadFrames, ring->getHalfCapacity());
    ringFormat = SampleFrames::formatFor (sample->bitsPerSample);

    if (half < 1 || ! ring->canHold (ringFormat))
    {
        bin.releaseRingBuffer (*ring);
        return false;
    }

    ringBuffer = ring;
    ringFrames = ring->getFrames();
    ringSpan = 2 * half;
    ringHalf = half;
    loadAhead = juce::jlimit (1, std::max (1, half - 1), loadAtFramesLeft);
    ringGeneration = ring->getGeneration();
    lateLoads = &bin.lateLoads;
    offline = bin.isOfflineRendering();
    framesInMemory = std::max (1, std::min (preloadFrames, inMemory));
    return true;
}

void StreamedFrameReader::releaseRing (SampleBin* bin) noexcept
{
    // A second stop must not hand back a ring that another voice has taken in the meantime.
    if (ringBuffer != nullptr && bin != nullptr)
        bin->releaseRingBuffer (*ringBuffer);

    ringBuffer = nullptr;
    ringFrames = nullptr;
}

void StreamedFrameReader::queueLoads (SampleLoader& loader, std::atomic<std::uint64_t>* queued, std::int64_t current,
                                      std::int64_t last, int length) noexcept
{
    auto* ring = ringBuffer;

    if (ring == nullptr || ringHalf < 1)
        return;

    const auto preload = (std::int64_t) framesInMemory;
    const auto half = (std::int64_t) ringHalf;

    // Blocks already played past (a block that moved further than the ring holds) are not
    // loaded any more: their frames were played as late.
    if (current >= preload)
        nextBlock = std::max (nextBlock, (int) ((current - preload) / half));

    for (;;)
    {
        const auto block = nextBlock;
        const auto start = preload + (std::int64_t) block * half;

        if (start >= length || last <= start - loadAhead)
            return;

        // Block b goes into the half that holds block b - 2. While this block still plays that
        // one, the load must wait for a later block: its frames come late, but no later block
        // is ever skipped.
        if (block >= 2 && current < preload + (std::int64_t) (block - 1) * half)
            return;

        const auto target = block & 1;
        const auto numFrames = (int) std::min (half, (std::int64_t) length - start);
        SampleLoader::Request request;
        request.sample = sample;
        request.ring = ring;
        request.destinationOffset = target * (int) half;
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
