// The semaphore the audio thread wakes the streaming loader with.

#include "support/AllocationCounting.h"

#include "engine/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (Semaphore, KeepsEverySignalUntilAWaitTakesIt)
{
    // Zero signals covers the empty semaphore, where the first tryWait must return false instead
    // of blocking.
    for (const auto signals : { 0, 1, 3, 100 })
    {
        zp::Semaphore s;

        for (int i = 0; i < signals; ++i)
            s.signal();

        int taken = 0;

        while (s.tryWait())
            ++taken;

        EXPECT_EQ (taken, signals);

        if (signals > 0)
        {
            s.signal();
            s.wait();   // returns at once: the signal is there
            // Fails if wait returned without using up the signal.
            EXPECT_FALSE (s.tryWait());
        }
    }
}

TEST (Semaphore, ConcurrentSignalWakesAWaitingThreadAndShowsWhatWasWrittenBefore)
{
    zp::Semaphore s;
    // The waiter reads it only after wait returns, and the main thread writes it again only once
    // seen shows the round, so the two never touch it at once.
    int written = 0;   // plain: the signal orders it
    std::atomic<int> seen { -1 };

    std::thread waiter ([&]
    {
        for (int round = 1; round <= 50; ++round)
        {
            s.wait();
            seen.store (written, std::memory_order_release);
        }
    });

    for (int round = 1; round <= 50; ++round)
    {
        written = round;
        s.signal();

        // Holds the next write back until the waiter has stored this round's value; without it,
        // rounds could overlap.
        while (seen.load (std::memory_order_acquire) != round)
            std::this_thread::yield();
    }

    waiter.join();
    EXPECT_EQ (seen.load(), 50);
}

TEST (Semaphore, SignallingNeitherLocksNorAllocates)
{
    if (! allocationCounting::countsLibrary())
        GTEST_SKIP() << "locks are only counted without the sanitizers";

    // Built before counting starts, so only the signals are measured.
    zp::Semaphore s;
    allocationCounting::Counts counts;
    {
        allocationCounting::CountOnThisThread counter;

        for (int i = 0; i < 10; ++i)
            s.signal();

        // Copied out while the counter still exists, as the checks run after its scope.
        counts = counter.counts();
    }

    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
}
