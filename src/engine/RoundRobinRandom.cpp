#include "RoundRobinRandom.h"

#include <atomic>
#include <chrono>
namespace zp
{


namespace
{
std::uint64_t clockSeed() noexcept
{
    return (std::uint64_t) std::chrono::high_resolution_clock::now().time_since_epoch().count();
}

// The audio thread draws from it: an atomic that needed a lock would defeat its purpose.
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

std::atomic<std::uint64_t> state { clockSeed() };

/** SplitMix64's mixing of one counter value: consecutive counters give unrelated outputs. */
std::uint64_t mix (std::uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t draw() noexcept
{
    constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ULL;
    return mix (state.fetch_add (golden, std::memory_order_relaxed) + golden);
}
} // namespace

int RoundRobinRandom::nextBelow (int n) noexcept
{
    if (n < 1)
        return 0;

    const auto r = draw();

    // The top 32 bits scaled to 0..n-1: no division, and no bias worth hearing for a handful of samples.
    return (int) (((r >> 32) * (std::uint64_t) n) >> 32);
}

int RoundRobinRandom::nextWeighted (const double* cumulativeWeights, int n) noexcept
{
    if (n < 1)
        return 0;

    // The top 32 bits as a point in 0..total; the first running sum beyond it names the pick.
    // A layer has a handful of samples, so a straight search is the quickest.
    const auto point = (double) (draw() >> 32) * (cumulativeWeights[n - 1] / 4294967296.0);

    for (int i = 0; i < n - 1; ++i)
        if (point < cumulativeWeights[i])
            return i;

    return n - 1;
}

void RoundRobinRandom::seed (std::uint64_t value) noexcept
{
    state.store (value, std::memory_order_relaxed);
}

} // namespace zp
