// The streaming runtime's ring pool: its settings, bounds, reuse and the order rings are handed out.

#include "engine/StreamingRuntime.h"
#include "samplebin/SampleBin.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST (RingPool, SettingsAndAcquireRelease)
{
    SampleBin bin;
    zp::StreamingRuntime pool { bin };
    EXPECT_FALSE (pool.isStreamingEnabled());
    EXPECT_EQ (pool.getPreloadFrames(), -1);
    EXPECT_EQ (pool.getLoadFrames(), 0);
    EXPECT_EQ (pool.acquireRingBuffer(), nullptr);

    pool.setStreamingSettings (true, 4, 100, 100, 100);
    EXPECT_TRUE (pool.isStreamingEnabled());
    EXPECT_EQ (pool.getPreloadFrames(), 1024);
    EXPECT_EQ (pool.getLoadFrames(), 1024);
    EXPECT_EQ (pool.getLoadAtFramesLeft(), 512);
    EXPECT_EQ (pool.getNumRingBuffers(), 4);
    EXPECT_EQ (pool.getPoolSize(), 4);

    // Free rings large enough are reused: activating again does not grow the pool.
    pool.setStreamingSettings (true, 4, 100, 100, 100);
    EXPECT_EQ (pool.getPoolSize(), 4);

    std::vector<DfdRingBuffer*> held;

    while (auto* ring = pool.acquireRingBuffer())
    {
        EXPECT_EQ (ring->getAudio().getNumSamples(), 2048);
        EXPECT_EQ (ring->getAudio().getNumChannels(), 1);
        EXPECT_EQ (ring->getFrames(), ring->getAudio().getReadPointer (0));
        EXPECT_FALSE (ring->isFree());
        held.push_back (ring);
    }

    ASSERT_EQ (held.size(), 4u);
    EXPECT_EQ (pool.acquireRingBuffer(), nullptr);

    const auto holder = held[2]->getGeneration();
    held[2]->publish (1, holder, 0);
    ASSERT_TRUE (held[2]->holds (1, holder, 0));
    pool.releaseRingBuffer (*held[2]);
    EXPECT_TRUE (held[2]->isFree());

    for (const auto half : { 0, 1 })
        EXPECT_FALSE (held[2]->holds (half, holder, 0)) << "a released ring holds no half";

    // A ring a load of its earlier holder is still on its way to comes after every idle ring,
    // but a note gets it rather than none; its generation moves on, so that load is stale.
    pool.releaseRingBuffer (*held[3]);
    held[2]->loadQueued();
    EXPECT_EQ (pool.acquireRingBuffer(), held[3]);
    const auto generation = held[2]->getGeneration();
    EXPECT_EQ (pool.acquireRingBuffer(), held[2]);
    EXPECT_NE (held[2]->getGeneration(), generation);
    EXPECT_EQ (pool.acquireRingBuffer(), nullptr);
    held[2]->loadDone();
    pool.releaseRingBuffer (*held[2]);
    EXPECT_EQ (pool.acquireRingBuffer(), held[2]);   // first free in pool order

    // Only the shortfall is allocated: one ring free, three more wanted.
    pool.releaseRingBuffer (*held[0]);
    pool.setStreamingSettings (true, 4, 100, 100, 100);
    EXPECT_EQ (pool.getPoolSize(), 7);

    // Larger loads: free rings too small are dropped, held ones stay.
    for (auto* ring : held)
        if (! ring->isFree())
            pool.releaseRingBuffer (*ring);

    held[1]->acquire();
    pool.setStreamingSettings (true, 2, 100, 4096, 100);
    EXPECT_EQ (pool.getPoolSize(), 3);
    pool.releaseRingBuffer (*held[1]);

    pool.setStreamingSettings (false, 4, 50000, 50000, 50000);
    EXPECT_FALSE (pool.isStreamingEnabled());
    EXPECT_EQ (pool.getPreloadFrames(), -1);
    EXPECT_EQ (pool.getLoadFrames(), 0);
    EXPECT_EQ (pool.getNumRingBuffers(), 0);
    EXPECT_EQ (pool.getLoadAtFramesLeft(), 0);
    EXPECT_EQ (pool.getPoolSize(), 3);
}

TEST (HostileContainer, AbsurdStreamingSettingsAreBounded)
{
    SampleBin bin;
    zp::StreamingRuntime pool { bin };
    pool.setStreamingSettings (true, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                              std::numeric_limits<int>::max(), std::numeric_limits<int>::max());

    EXPECT_EQ (pool.getNumRingBuffers(), zp::StreamingRuntime::maxRingBuffersPerCall);
    EXPECT_EQ (pool.getPoolSize(), zp::StreamingRuntime::maxRingBuffersPerCall);
    EXPECT_EQ (pool.getPreloadFrames(), 88200);
    EXPECT_EQ (pool.getLoadFrames(), 44100);
    EXPECT_EQ (pool.getLoadAtFramesLeft(), 44100);

    auto* ring = pool.acquireRingBuffer();
    ASSERT_NE (ring, nullptr);
    EXPECT_EQ (ring->getAudio().getNumSamples(), 2 * 44100);

    pool.setStreamingSettings (true, -3, -3, -3, -3);
    EXPECT_EQ (pool.getNumRingBuffers(), 0);
    EXPECT_EQ (pool.getPreloadFrames(), 1024);
}
