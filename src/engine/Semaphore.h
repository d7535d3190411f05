#pragma once

#if ! defined (_WIN32)
 #include <semaphore.h>
#endif

namespace zp
{

/** A counting semaphore whose signal() takes no lock and never waits, so that the audio thread
    can wake a worker with it. Every signal is kept until a wait takes it.

    On Windows a kernel semaphore; elsewhere an unnamed POSIX semaphore, whose post is an atomic
    increment and, only when a thread sleeps on it, a futex wake (no mutex is involved). A signal
    happens before the wait that takes it returns, so what the signalling thread wrote before is
    visible to the woken one. */
class Semaphore
{
public:
    /** Starts with no signal. Throws std::system_error when the system gives none. */
    Semaphore();
    ~Semaphore();

    /** Adds one signal and wakes a waiting thread. Any thread, the audio thread included. */
    void signal() noexcept;

    /** Waits until a signal is there and takes it. Never on the audio thread. */
    void wait() noexcept;

    /** Takes a signal if one is there, without waiting. */
    bool tryWait() noexcept;

    Semaphore (const Semaphore&) = delete;
    Semaphore& operator= (const Semaphore&) = delete;

private:
#if defined (_WIN32)
    void* handle = nullptr;
#else
    sem_t semaphore;
#endif
};

} // namespace zp
