#pragma once

#include <cstddef>

/** Bytes the process holds on the heap right now: the sanitizer allocator's own count under
    AddressSanitizer (whose quarantine makes the resident size meaningless), the C library's
    arena statistics otherwise. Counts malloc and new alike, so the frames that the framework's
    buffers take with malloc are in it. */
std::size_t liveHeapBytes();
