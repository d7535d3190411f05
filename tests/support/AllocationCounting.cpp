/*
 * Replaces the global operators new and delete and, where possible, the C library's allocation
 * functions and mutex lock, so that tests can count their use. The replacements add to
 * thread-local counters while a scope on that thread has switched counting on, then pass the call
 * to the real function. A scope notes the counters when it starts and reports the difference. Each
 * event must be counted at one level only, so the operators leave it to malloc and free when those
 * are replaced too.
 */
#include "AllocationCounting.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define ZP_COUNT_LIBRARY 0
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define ZP_COUNT_LIBRARY 0
 #endif
#endif

#if ! defined (ZP_COUNT_LIBRARY)
 #if defined (__GLIBC__) && defined (__x86_64__)
  // Limited to x86-64 because the symbol version bound further down, GLIBC_2.2.5, is the one for
  // that platform.
  #define ZP_COUNT_LIBRARY 1
 #else
  #define ZP_COUNT_LIBRARY 0
 #endif
#endif

#if ZP_COUNT_LIBRARY
 #include <pthread.h>
#endif

namespace
{
// Plain thread-local values in the program itself: reading them neither allocates nor locks.
thread_local bool countingHere = false;
// These only grow and are never reset, which lets scopes nest: with 5 at the start and 8 now, a
// scope reports 3.
thread_local long allocations = 0, frees = 0, locks = 0;

inline void countAllocation() noexcept
{
    if (countingHere)
        ++allocations;
}

inline void countFree (void* p) noexcept
{
    if (countingHere && p != nullptr)
        ++frees;
}
} // namespace

namespace allocationCounting
{
bool countsLibrary() noexcept { return ZP_COUNT_LIBRARY != 0; }

// The earlier state is kept so that the end of an inner scope does not stop the outer one.
CountOnThisThread::CountOnThisThread() noexcept : start { allocations, frees, locks }, wasCounting (countingHere)
{
    countingHere = true;
}

CountOnThisThread::~CountOnThisThread()
{
    countingHere = wasCounting;
}

Counts CountOnThisThread::counts() const noexcept
{
    return { allocations - start.allocations, frees - start.frees, locks - start.locks };
}
} // namespace allocationCounting

#if ZP_COUNT_LIBRARY
// The library's own allocator and lock, under the names it keeps for programs that replace them.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);
extern "C" int zpLibraryMutexLock (pthread_mutex_t*);
// Binds the name to the library's own lock. Calling pthread_mutex_lock from the replacement would
// call itself without end.
__asm__ (".symver zpLibraryMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

extern "C" void* malloc (std::size_t size) noexcept
{
    countAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    countAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size) noexcept
{
    // Counts as one allocation and no free, also when the block moves.
    countAllocation();
    return __libc_realloc (p, size);
}

extern "C" void free (void* p) noexcept
{
    countFree (p);
    __libc_free (p);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    // Needs a power of two no smaller than a pointer: 24 fails, as 24 & 23 is 16. A refused
    // request is not counted, while one that runs out of memory is.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    countAllocation();
    auto* p = __libc_memalign (alignment, size);

    if (p == nullptr)
        return ENOMEM;

    *result = p;
    return 0;
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    if (countingHere)
        ++locks;

    return zpLibraryMutexLock (mutex);
}
#endif

namespace
{
// With the library counted, operator new is counted in the malloc it calls.
void* allocate (std::size_t size)
{
    if (! ZP_COUNT_LIBRARY)
        countAllocation();

    // operator new must return a distinct pointer even for size 0, where malloc may return null.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (! ZP_COUNT_LIBRARY)
        countAllocation();

    // posix_memalign refuses alignments below the size of a pointer, so a request for 4 is raised
    // to 8 on a 64-bit system.
    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    void* p = nullptr;

    if (posix_memalign (&p, a, size == 0 ? a : size) != 0)
        throw std::bad_alloc();

    return p;
}

void release (void* p) noexcept
{
    if (! ZP_COUNT_LIBRARY)
        countFree (p);

    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
// Memory from posix_memalign is given back with plain free, so the aligned forms can share
// release.
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
