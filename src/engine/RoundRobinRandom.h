#pragma once

#include <cstdint>

namespace zp
{

/** The draws of RANDOM round robin. The engine keeps a generator of its own because the C
    library's rand() takes a lock, which the audio thread must never wait on.

    One sequence serves the whole process (every sound and every instance): a counter that each
    draw advances atomically, mixed into the result, so draws from any thread are lock-free and
    never wait. It is seeded once from the clock when the module loads; nothing stored depends
    on the exact sequence. */
namespace RoundRobinRandom
{
    /** A whole number from 0 to n - 1; 0 when n is below 1. */
    int nextBelow (int n) noexcept;

    /** A whole number from 0 to n - 1, each with a chance in proportion to its weight, given as
        the running sums of the n weights (ascending, the last above 0); 0 when n is below 1.
        Takes one draw of the same sequence, as nextBelow does. */
    int nextWeighted (const double* cumulativeWeights, int n) noexcept;

    /** Starts the sequence again from a seed, so that a test can repeat it. */
    void seed (std::uint64_t value) noexcept;
}

} // namespace zp
