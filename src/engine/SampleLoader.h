#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

struct DfdRingBuffer;
struct SampleEntry;

/** Reads one block of a streamed sample from its memory mapping into one half of a voice's
    ring, on the streaming pool's thread. The pool owns and deletes the job once it has run.

    The ring counts the job as in flight from construction to destruction, so the pool prefers
    other rings for a new note while the job may still write. A job queued for an earlier holder
    of the ring (its generation no longer matches) reads nothing, and the frames of one that was
    already writing when the ring changed hands carry the old generation, which the new holder
    never reads. */
class SampleLoader final : public juce::ThreadPoolJob
{
public:
    /** Counts itself into the ring's loads in flight. */
    SampleLoader (juce::ThreadPool* pool, SampleEntry* sample, DfdRingBuffer* ring, int destinationOffset,
                  int startFrame, int numFrames, int block, std::uint32_t generation) noexcept;

    ~SampleLoader() override;

    JobStatus runJob() override;

private:
    juce::ThreadPool* threadPool;
    DfdRingBuffer* ringBuffer;
    SampleEntry* sample;
    int destinationOffset;
    int startFrame;
    int numFrames;
    int block;
    std::uint32_t generation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLoader)
};
