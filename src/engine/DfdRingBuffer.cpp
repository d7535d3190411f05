#include "DfdRingBuffer.h"

#include "config/StreamingLimits.h"

DfdRingBuffer::DfdRingBuffer (int loadFrames, zp::SampleFrames::Format widest)
    : DfdRingBuffer (Capacity { 2 * juce::jmax (0, loadFrames) }, widest)
{
}

DfdRingBuffer::DfdRingBuffer (Capacity capacity, zp::SampleFrames::Format widest)
    : audio (widest, 1, juce::jmax (0, capacity.frames))
{
    audio.clear();

    // A holder's segments are never shorter than the shortest load the voices ask for.
    numSegments = (size_t) juce::jmax (2, getCapacity() / zp::StreamingLimits::loadFrames.min);
    segmentContent = std::make_unique<std::atomic<std::uint64_t>[]> (numSegments);
    clearSegments();
}

void DfdRingBuffer::clearSegments() noexcept
{
    for (size_t i = 0; i < numSegments; ++i)
        segmentContent[i].store (noBlock, std::memory_order_relaxed);
}

std::uint32_t DfdRingBuffer::acquire() noexcept
{
    free = false;
    const auto mine = generation.fetch_add (1, std::memory_order_acq_rel) + 1;
    clearSegments();
    return mine;
}

void DfdRingBuffer::release() noexcept
{
    generation.fetch_add (1, std::memory_order_acq_rel);

    // A load of the old holder that is still writing may tag a segment again afterwards; that
    // tag names the old generation, which no later holder reads.
    clearSegments();
    free = true;
}

bool DfdRingBuffer::holds (int segment, std::uint32_t holderGeneration, int block) const noexcept
{
    return (size_t) segment < numSegments
        && segmentContent[(size_t) segment].load (std::memory_order_acquire) == tagOf (holderGeneration, block);
}

void* DfdRingBuffer::beginWriting (int segment) noexcept
{
    if ((size_t) segment < numSegments)
        segmentContent[(size_t) segment].store (noBlock, std::memory_order_relaxed);

    return audio.getWritePointer (0);
}

void DfdRingBuffer::publish (int segment, std::uint32_t holderGeneration, int block) noexcept
{
    if ((size_t) segment < numSegments)
        segmentContent[(size_t) segment].store (tagOf (holderGeneration, block), std::memory_order_release);
}
