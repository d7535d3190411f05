#include "StreamingRuntime.h"

#include "samplebin/SampleBin.h"

#include <algorithm>

namespace zp
{

StreamingRuntime::StreamingRuntime (SampleBin& bin) noexcept
    : container (bin)
{
}

StreamingRuntime::~StreamingRuntime() = default;

void StreamingRuntime::setStreamingSettings (bool enabled, int newNumRingBuffers, int newPreloadFrames, int newLoadFrames,
                                             int newLoadAtFramesLeft, const StreamingPlan& newPlan)
{
    if (! enabled)
    {
        streamingEnabled = false;
        preloadFrames = -1;
        loadFrames = 0;
        numRingBuffers = 0;
        loadAtFramesLeft = 0;
        plan = {};
        ringFrames = 0;
        container.setStreamedLoading (std::nullopt);
        return;
    }

    streamingEnabled = true;
    numRingBuffers = StreamingLimits::numRingBuffers.clamp (newNumRingBuffers);
    preloadFrames = StreamingLimits::preloadFrames.clamp (newPreloadFrames);
    loadFrames = StreamingLimits::loadFrames.clamp (newLoadFrames);
    loadAtFramesLeft = StreamingLimits::loadAtFramesLeft.clamp (newLoadAtFramesLeft);
    plan = newPlan;
    ringFrames = plan.ringFrames (loadFrames);
    container.setStreamedLoading (StreamedLoading { preloadFrames, loadFrames });

    // Rings hold frames at the stored depth, so they are as wide as the widest sample that can
    // stream: a container of 16-bit samples streams through rings of half the size.
    const auto width = container.widestStoredFormat();
    const auto fits = [this, width] (const DfdRingBuffer& ring) {
        return ring.getCapacity() >= ringFrames && ring.canHold (width);
    };

    // Free rings that are large enough serve the new patch; only the shortfall is allocated, so
    // switching patches does not grow the pool. Free rings too small for the new loads, with no
    // load in flight, are dropped.
    ringBuffers.erase (std::remove_if (ringBuffers.begin(), ringBuffers.end(),
                                       [&fits] (const std::unique_ptr<DfdRingBuffer>& ring) {
                                           return ring->isFree() && ! fits (*ring) && ! ring->hasLoadsInFlight();
                                       }),
                       ringBuffers.end());

    int usable = 0;

    for (auto& ring : ringBuffers)
        if (ring->isFree() && fits (*ring))
            ++usable;

    const auto shortfall = numRingBuffers - usable;

    if (shortfall <= 0)
        return;

    ringBuffers.reserve (ringBuffers.size() + (size_t) shortfall);

    for (int i = 0; i < shortfall; ++i)
        ringBuffers.push_back (std::make_unique<DfdRingBuffer> (DfdRingBuffer::Capacity { ringFrames }, width));
}

DfdRingBuffer* StreamingRuntime::acquireRingBuffer() noexcept
{
    // A free ring with no load in flight is taken first. Failing that, a free ring whose earlier
    // holder still has loads queued is taken all the same (as when a note steals a streaming
    // voice): those loads are stale from here on, write nothing once they see the new
    // generation, and one already writing finishes before the new holder's first load starts
    // (the loader serves its requests one at a time, in order). The new holder reads only segments
    // tagged with its own generation.
    DfdRingBuffer* busy = nullptr;

    for (auto& ring : ringBuffers)
    {
        if (! ring->isFree())
            continue;

        if (! ring->hasLoadsInFlight())
            return hold (*ring);

        if (busy == nullptr)
            busy = ring.get();
    }

    return busy != nullptr ? hold (*busy) : nullptr;
}

DfdRingBuffer* StreamingRuntime::hold (DfdRingBuffer& ring) noexcept
{
    ring.acquire();
    return &ring;
}

void StreamingRuntime::releaseRingBuffer (DfdRingBuffer& ring) noexcept
{
    ring.release();
}

} // namespace zp
