#pragma once

#include <juce_core/juce_core.h>

namespace zp
{

/** Checks that bytes hold a PNG picture that decodes completely, without going through JUCE's
    PNG loader: Debian's JUCE 7.0.5 build answers a libpng error (a damaged or truncated file) by
    jumping into a stack frame that no longer exists, and crashes. libpng's simplified reading
    interface keeps its error handling inside the library. */
struct PictureCheck
{
    bool ok = false;
    int width = 0, height = 0;
    juce::String problem;   ///< why it does not decode, when not ok

    /** Largest side and area accepted (what an editor background or a picture strip needs). */
    static constexpr int maxSide = 1 << 16;
    static constexpr juce::int64 maxPixels = 64 * 1024 * 1024;

    static PictureCheck of (const void* data, size_t numBytes);
    static PictureCheck of (const juce::MemoryBlock& bytes) { return of (bytes.getData(), bytes.getSize()); }
};

} // namespace zp
