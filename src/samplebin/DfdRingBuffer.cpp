#include "DfdRingBuffer.h"

using zp::SampleFrames;


DfdRingBuffer::DfdRingBuffer (int loadFrames, SampleFrames::Format widest) : audio (widest, 1, 2 * juce::jmax (0, loadFrames))
{
    audio.clear();

    for (auto& h : halfContent)
        h.store (noHalf, std::memory_order_relaxed);
}

std::uint32_t DfdRingBuffer::acquire() noexcept
{
    free = false;
    const auto mine = generation.fetch_add (1, std::memory_order_acq_rel) + 1;

    for (auto& h : halfContent)
        h.store (noHalf, std::memory_order_relaxed);

    return mine;
}

void DfdRingBuffer::release() noexcept
{
    generation.fetch_add (1, std::memory_order_acq_rel);

    // A load of the old holder that is still writing may tag a half again afterwards; that tag
    // names the old generation, which no later holder reads.
    for (auto& h : halfContent)
        h.store (noHalf, std::memory_order_relaxed);

    free = true;
}

bool DfdRingBuffer::holds (int half, std::uint32_t holderGeneration, int block) const noexcept
{
    return halfContent[(size_t) (half & 1)].load (std::memory_order_acquire) == tagOf (holderGeneration, block);
}

void* DfdRingBuffer::beginWriting (int half) noexcept
{
    halfContent[(size_t) (half & 1)].store (noHalf, std::memory_order_relaxed);
    return audio.getWritePointer (0);
}

void DfdRingBuffer::publish (int half, std::uint32_t holderGeneration, int block) noexcept
{
    halfContent[(size_t) (half & 1)].store (tagOf (holderGeneration, block), std::memory_order_release);
}
