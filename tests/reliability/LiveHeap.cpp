/*
 * GCC announces AddressSanitizer with a macro and Clang through __has_feature; both set one
 * switch, which picks the counter at compile time.
 */
#include "LiveHeap.h"

#if defined(__SANITIZE_ADDRESS__)
 #define ZP_LIVE_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define ZP_LIVE_HEAP_FROM_SANITIZER 1
 #endif
#endif

#if ZP_LIVE_HEAP_FROM_SANITIZER
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

std::size_t liveHeapBytes()
{
    return __sanitizer_get_current_allocated_bytes();
}
#else
 #include <malloc.h>

std::size_t liveHeapBytes()
{
    const auto info = mallinfo2();
    // uordblks leaves out blocks that malloc took by mmap, so hblkhd adds them.
    return info.uordblks + info.hblkhd;
}
#endif
