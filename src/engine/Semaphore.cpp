#include "Semaphore.h"

#include <cerrno>
#include <climits>
#include <system_error>

#if defined (_WIN32)
 #include <windows.h>
#endif

namespace zp
{

#if defined (_WIN32)

Semaphore::Semaphore()
{
    handle = CreateSemaphoreW (nullptr, 0, LONG_MAX, nullptr);

    if (handle == nullptr)
        throw std::system_error ((int) GetLastError(), std::system_category(), "CreateSemaphore");
}

Semaphore::~Semaphore()
{
    CloseHandle (handle);
}

void Semaphore::signal() noexcept
{
    ReleaseSemaphore (handle, 1, nullptr);
}

void Semaphore::wait() noexcept
{
    WaitForSingleObject (handle, INFINITE);
}

bool Semaphore::tryWait() noexcept
{
    return WaitForSingleObject (handle, 0) == WAIT_OBJECT_0;
}

#else

Semaphore::Semaphore()
{
    if (sem_init (&semaphore, 0, 0) != 0)
        throw std::system_error (errno, std::generic_category(), "sem_init");
}

Semaphore::~Semaphore()
{
    sem_destroy (&semaphore);
}

void Semaphore::signal() noexcept
{
    // Fails only when the count would pass SEM_VALUE_MAX: a worker that many signals behind has
    // plenty to wake for already.
    sem_post (&semaphore);
}

void Semaphore::wait() noexcept
{
    // A signal handler run on this thread interrupts the wait without taking a signal.
    while (sem_wait (&semaphore) != 0 && errno == EINTR)
    {
    }
}

bool Semaphore::tryWait() noexcept
{
    int result;

    do
        result = sem_trywait (&semaphore);
    while (result != 0 && errno == EINTR);

    return result == 0;
}

#endif

} // namespace zp
