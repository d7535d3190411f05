#pragma once

#include <atomic>
#include <cstdint>

namespace zp
{

/** The St Retrigger diagnostic line, one per retrigger, kept off the audio thread: building a
    line allocates and the logger may block on a file or a pipe. The audio thread only notes that
    a retrigger happened, with the voice count the line names; a thread that may wait writes the
    lines to the framework's logger later.

    The count of retriggers is the only thing shared: the audio thread stores the voice count and
    then raises the count with release ordering, and the writer reads the count with acquire
    ordering before it reads the voice count. Lines written for retriggers noted between two
    writes all name the voice count of the latest (a sampler's count only changes with the
    patch). */
class RetriggerLog
{
public:
    /** The audio thread's side: no lock, no allocation, no system call. */
    void noteRetrigger (int numVoices) noexcept
    {
        voicesOfLatest.store (numVoices, std::memory_order_relaxed);
        retriggers.fetch_add (1, std::memory_order_release);
    }

    /** Writes a line for each retrigger noted since the last call and returns how many it wrote.
        Never on the audio thread; any number of other threads may call it, each line is written
        once. */
    int writePendingLines();

    /** Retriggers noted since this log was made. */
    std::uint64_t getNumRetriggers() const noexcept { return retriggers.load (std::memory_order_acquire); }

    /** The line's text before the voice count. */
    static const char* linePrefix() noexcept { return "\nTO RETRIGGER  nVoices="; }

private:
    std::atomic<std::uint64_t> retriggers { 0 };
    std::atomic<int> voicesOfLatest { 0 };
    std::atomic<std::uint64_t> linesWritten { 0 };
};

} // namespace zp
