#include "SampleLoader.h"

#include "samplebin/DfdRingBuffer.h"
#include "samplebin/MemoryMappedBinReader.h"
#include "samplebin/SampleEntry.h"

SampleLoader::SampleLoader (juce::ThreadPool* pool, SampleEntry* s, DfdRingBuffer* ring, int offset, int start,
                            int frames, int blockIndex, std::uint32_t gen) noexcept
    : juce::ThreadPoolJob ("SampleLoader"),
      threadPool (pool),
      ringBuffer (ring),
      sample (s),
      destinationOffset (offset),
      startFrame (start),
      numFrames (frames),
      block (blockIndex),
      generation (gen)
{
    if (ringBuffer != nullptr)
        ringBuffer->jobsInFlight.fetch_add (1, std::memory_order_acq_rel);
}

SampleLoader::~SampleLoader()
{
    // Also reached for a job the pool drops unrun: the ring becomes available again either way.
    if (ringBuffer != nullptr)
        ringBuffer->jobsInFlight.fetch_sub (1, std::memory_order_acq_rel);
}

juce::ThreadPoolJob::JobStatus SampleLoader::runJob()
{
    juce::ignoreUnused (threadPool);

    if (ringBuffer == nullptr || sample == nullptr || sample->reader == nullptr)
        return jobHasFinished;

    // From the check to the last frame written, no other load touches the ring. A stale load
    // that passes the check just before the ring changes hands thus finishes before the new
    // holder's first load begins, and its tag names the old generation, which the new holder
    // never reads.
    const juce::ScopedLock sl (ringBuffer->loadLock);

    // The note that asked for this block has let the ring go.
    if (ringBuffer->generation.load (std::memory_order_acquire) != generation)
        return jobHasFinished;

    const auto half = destinationOffset == 0 ? 0 : 1;
    auto& loaded = ringBuffer->status[(size_t) (half == 0 ? DfdRingBuffer::firstHalfLoaded
                                                          : DfdRingBuffer::secondHalfLoaded)];
    loaded.store (0, std::memory_order_relaxed);
    ringBuffer->halfContent[(size_t) half].store (DfdRingBuffer::noHalf, std::memory_order_relaxed);

    const auto capacity = ringBuffer->audio.getNumSamples();
    const auto count = juce::jmin (numFrames, capacity - destinationOffset);

    if (count <= 0 || destinationOffset < 0)
        return jobHasFinished;

    // Frames past the sample's end arrive as zeros.
    sample->reader->read (&ringBuffer->audio, destinationOffset, count, startFrame, true, false);

    // The frames are written before either mark is released.
    loaded.store (1, std::memory_order_release);
    ringBuffer->halfContent[(size_t) half].store (DfdRingBuffer::tagOf (generation, block), std::memory_order_release);
    return jobHasFinished;
}
