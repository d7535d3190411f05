#pragma once

// Counts what one thread allocates, frees and locks: this test program replaces the global
// operator new and delete and, with the GNU C library and no sanitizer, malloc, calloc, realloc,
// free, the aligned allocations and pthread_mutex_lock, all forwarding to the library's own. Only
// a thread inside a CountOnThisThread scope is counted.

namespace allocationCounting
{
/** Whether the C library's allocations and mutex locks are counted as well (not under the
    sanitizers, which bring an allocator and lock hooks of their own): else only operator new
    and delete are. */
bool countsLibrary() noexcept;

struct Counts
{
    long allocations = 0;   ///< malloc, calloc, realloc, aligned allocations, operator new
    long frees = 0;         ///< free and operator delete of a pointer that is not null
    long locks = 0;         ///< pthread_mutex_lock (every juce::CriticalSection and std::mutex)
};

/** Counts on the calling thread while it lives. */
class CountOnThisThread
{
public:
    CountOnThisThread() noexcept;
    ~CountOnThisThread();

    /** What was counted so far. */
    Counts counts() const noexcept;

    CountOnThisThread (const CountOnThisThread&) = delete;
    CountOnThisThread& operator= (const CountOnThisThread&) = delete;

private:
    Counts start;
    bool wasCounting;
};
} // namespace allocationCounting
