#pragma once

// Memory figures for the benchmarks that report them: this process's resident size, and the
// peak resident size of work run in a child process of its own (so that the figure is that
// work's own peak, not the highest of everything the benchmark did before).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <type_traits>

namespace processMemory
{
/** Resident size of this process in megabytes. */
inline double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** Runs the function in a forked child and hands its result (plain data, sent through a pipe)
    back. Returns the child's peak resident size in megabytes, or a negative figure when the
    child did not end normally or sent nothing. */
template <typename Result, typename Function>
double peakMegabytesInChild (Function&& function, Result& result)
{
    static_assert (std::is_trivially_copyable_v<Result>, "the result crosses a pipe as bytes");
    int ends[2];

    if (pipe (ends) != 0)
        return -1.0;

    const auto pid = fork();

    if (pid == 0)
    {
        close (ends[0]);
        const Result r = function();
        const bool sent = write (ends[1], &r, sizeof (r)) == (ssize_t) sizeof (r);
        std::_Exit (sent ? 0 : 1);
    }

    close (ends[1]);
    const bool received = pid > 0 && read (ends[0], &result, sizeof (result)) == (ssize_t) sizeof (result);
    close (ends[0]);

    int status = 0;
    rusage usage {};

    if (pid < 0 || wait4 (pid, &status, 0, &usage) != pid)
        return -1.0;

    if (! received || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1.0;

    return (double) usage.ru_maxrss / 1024.0;   // kilobytes on Linux
}
} // namespace processMemory
