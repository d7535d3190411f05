#pragma once

#include "DfdRingBuffer.h"
#include "StreamingPlan.h"

#include "config/StreamingLimits.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class SampleBin;

namespace zp
{

/** What streaming needs while a patch plays from a container: the patch's streaming settings, the
    pool of ring buffers the voices play streamed samples through, whether blocks are rendered
    faster than real time, and the counters the voices keep. The container itself only maps the
    file and keeps each streamed sample's start in memory; this tells it how much.

    One per open container, which must outlive it; the sampler's voices hold rings from the pool,
    so it must outlive them too.
*/
class StreamingRuntime
{
public:
    explicit StreamingRuntime (SampleBin& container) noexcept;
    ~StreamingRuntime();

    /** Applies a patch's streaming settings and sizes the ring pool for them: rings of two loads,
        or as long as the plan asks for (zp::StreamingPlan). With streaming on, the ring count is
        limited to maxRingBuffersPerCall and the three frame counts to the ranges of their host
        parameters, so a hostile configuration cannot allocate gigabytes. Free rings at least as
        large as the new ones are reused and only the shortfall is allocated; free rings too small
        (with no load in flight) are dropped, so activating patches again and again does not grow
        the pool. The container loads samples streamed from here on only with streaming on, with
        this preload. Call only while no load is queued. */
    void setStreamingSettings (bool enabled, int numRingBuffers, int preloadFrames, int loadFrames, int loadAtFramesLeft,
                               const StreamingPlan& plan = {});

    /** A free ring, marked held (its generation moves on, its marks are cleared); null when none
        is free. The first free one in pool order with no load in flight, else the first free one
        whose stale loads are still on their way (they no longer reach the new holder). Audio
        thread. */
    DfdRingBuffer* acquireRingBuffer() noexcept;

    /** Returns a ring to the pool: its generation moves on and it holds no segment. Audio thread. */
    void releaseRingBuffer (DfdRingBuffer& ring) noexcept;

    bool isStreamingEnabled() const noexcept { return streamingEnabled; }
    int getPreloadFrames() const noexcept { return preloadFrames; }
    int getLoadFrames() const noexcept { return loadFrames; }
    int getNumRingBuffers() const noexcept { return numRingBuffers; }
    int getLoadAtFramesLeft() const noexcept { return loadAtFramesLeft; }

    /** What the rings were sized for (no plan while streaming is off), and their length. */
    const StreamingPlan& getPlan() const noexcept { return plan; }
    int getRingFrames() const noexcept { return ringFrames; }
    int getPoolSize() const noexcept { return (int) ringBuffers.size(); }

    /** Tells the voices that blocks are rendered faster than real time (an offline host render
        or a tool): a streamed frame whose load is not done is then read from the mapping on the
        spot, so the output is exact. In real time a voice never touches the file. */
    void setOfflineRendering (bool offline) noexcept { offlineRendering.store (offline, std::memory_order_relaxed); }
    bool isOfflineRendering() const noexcept { return offlineRendering.load (std::memory_order_relaxed); }

    /** Ring blocks a voice needed before their load had completed (each counted once per layer):
        it played silence for a frame of theirs that it weighed into its output. Read by tests,
        benchmarks and the editor's status line. */
    std::uint64_t getLateLoads() const noexcept { return lateLoads.load (std::memory_order_relaxed); }

    /** Loads the voices have queued so far. */
    std::uint64_t getLoadsQueued() const noexcept { return loadsQueued.load (std::memory_order_relaxed); }

    /** Counters the voices update from the audio thread. */
    std::atomic<std::uint64_t> lateLoads { 0 }, loadsQueued { 0 };

    /** Bounds applied by setStreamingSettings. */
    static constexpr int maxRingBuffersPerCall = StreamingLimits::numRingBuffers.max;

private:
    static DfdRingBuffer* hold (DfdRingBuffer&) noexcept;

    SampleBin& container;
    std::vector<std::unique_ptr<DfdRingBuffer>> ringBuffers;
    bool streamingEnabled = false;
    int preloadFrames = -1;
    int loadFrames = 0;
    int numRingBuffers = 0;
    int loadAtFramesLeft = 0;
    StreamingPlan plan;
    int ringFrames = 0;
    std::atomic<bool> offlineRendering { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamingRuntime)
};

} // namespace zp
