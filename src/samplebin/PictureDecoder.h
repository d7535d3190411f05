#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace zp
{

/** Decodes the container's pictures (PNG files) without trusting them.

    A PNG header states the picture's size and a decoder allocates that much before it reads a
    single pixel, so a few hostile bytes could ask for gigabytes: the size is checked first. The
    decoding itself goes straight to libpng with its errors caught here, because the framework's
    PNG reader as packaged on this platform does not recover from a libpng error (a damaged
    picture would crash the host). Anything that is not a PNG of a sane size, or does not decode,
    gives a null image. */
struct PictureDecoder
{
    /** Largest width or height accepted. */
    static constexpr juce::uint32 maxSide = 16384;

    /** Largest number of pixels accepted (64 MB as ARGB, e.g. 4096 x 4096). */
    static constexpr juce::uint64 maxPixels = (juce::uint64) 16 * 1024 * 1024;

    /** The decoded picture, or a null image. */
    static juce::Image decode (const void* data, size_t numBytes);

    /** The picture in a file, or a null image (read through a stream, never whole into memory). */
    static juce::Image decodeFile (const juce::File& file);

    /** The picture read from a stream positioned at its first byte, or a null image. */
    static juce::Image decodeStream (juce::InputStream& in);

    /** True when the bytes start with a PNG signature and header whose size is within limits. */
    static bool hasAcceptablePngHeader (const void* data, size_t numBytes) noexcept;
};

} // namespace zp
