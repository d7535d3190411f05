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
} // namespace

int RoundRobinRandom::nextBelow (int n) noexcept
{
    if (n < 1)
        return 0;

    constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ULL;
    const auto r = mix (state.fetch_add (golden, std::memory_order_relaxed) + golden);

    // The top 32 bits scaled to 0..n-1: no division, and no bias worth hearing for a handful of samples.
    return (int) (((r >> 32) * (std::uint64_t) n) >> 32);
}

void RoundRobinRandom::seed (std::uint64_t value) noexcept
{
    state.store (value, std::memory_order_relaxed);
}

} // namespace zp
