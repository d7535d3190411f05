#pragma once

#include "Semaphore.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class DfdRingBuffer;
struct SampleEntry;

/** The streaming loader: one thread that reads blocks of streamed samples from their memory
    mappings into the segments of the voices' rings.

    Voices queue requests from the audio thread into a fixed array behind an AbstractFifo (one
    producer, the audio thread; one consumer, the loader's thread) and wake the thread with a
    semaphore, whose signal takes no lock. Queueing neither allocates, locks nor waits: a full
    queue refuses the request and the voice asks again on its next block.

    A request carries everything the load needs by value, including the generation of the ring's
    holder that asked; one whose ring has changed hands since is dropped unread. As one thread
    serves the requests in the order they were queued, a stale load that was already writing
    when its ring changed hands has finished before the new holder's first load begins, and its
    frames carry the old generation, which the new holder never reads. */
class SampleLoader final : private juce::Thread
{
public:
    struct Request
    {
        SampleEntry* sample = nullptr;
        DfdRingBuffer* ring = nullptr;
        int destinationOffset = 0;   ///< where the segment starts in the ring, in frames
        int segment = 0;             ///< the ring segment the block goes into
        int startFrame = 0;
        int numFrames = 0;
        int block = 0;
        std::uint32_t generation = 0;
    };

    /** Starts the thread with room for this many requests. */
    explicit SampleLoader (int capacity = 64);

    /** Stops the thread; requests still queued are dropped. The rings they name must still
        exist. */
    ~SampleLoader() override;

    /** Room for this many requests at once. On the thread that activates patches, while no voice
        can queue (no patch is published): waits for every queued request first. */
    void setCapacity (int numRequests);
    int getCapacity() const noexcept { return capacity; }

    /** Queues a request and counts it into its ring's loads in flight. False, with nothing
        counted, when the queue is full. Audio thread (the single producer). */
    bool queue (const Request&) noexcept;

    /** Returns once every request queued before the call has been served or dropped, so no load
        touches a ring or reader any more. Call with the loader running (not suspended), from
        any thread but the audio thread. Patch activation calls it after stopping the voices,
        before it drops samples and rings. */
    void waitUntilIdle();

    /** Holds the loader before its next request until resume(): a loader that is behind. For
        tests and benchmarks. */
    void suspend() noexcept;
    void resume() noexcept;

    /** Requests dropped because their ring had changed hands. */
    std::uint64_t getStaleRequests() const noexcept { return staleRequests.load (std::memory_order_relaxed); }

    /** Serves one request on the calling thread: reads the block into its segment unless the ring
        has changed hands. */
    static bool load (const Request&) noexcept;

private:
    void run() override;
    bool serveNext();

    juce::AbstractFifo fifo { 2 };
    std::vector<Request> requests;
    int capacity = 0;

    /** Held by the loader while it takes a request out, and by setCapacity; never by the audio
        thread. */
    juce::CriticalSection consumerLock;

    /** One signal per queued request (and per resume or stop); the loader serves everything
        queued each time it wakes, so signals left over only wake it to find nothing. */
    zp::Semaphore wake;

    /** Where waitUntilIdle waits; the loader takes the mutex only to notify, never the audio
        thread, and any number of threads may wait at once. */
    std::mutex servedMutex;
    std::condition_variable served;
    std::atomic<bool> suspended { false };

    /** Requests queued and requests served or dropped since the start: the producer counts the
        first and the loader the second, each with release ordering after its side's work. */
    std::atomic<std::uint64_t> numQueued { 0 }, numServed { 0 }, staleRequests { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLoader)
};
