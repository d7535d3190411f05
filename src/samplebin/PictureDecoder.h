#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

/** Decodes the container's pictures (PNG files) without trusting their headers.

    A PNG header states the picture's size and the framework's decoder allocates that much before
    it reads a single pixel, so a few hostile bytes could ask for gigabytes. The size is checked
    first; anything that is not a PNG of a sane size gives a null image. */
struct PictureDecoder
{
    /** Largest width or height accepted. */
    static constexpr juce::uint32 maxSide = 16384;

    /** Largest number of pixels accepted (128 MB as ARGB). */
    static constexpr juce::uint64 maxPixels = (juce::uint64) 32 * 1024 * 1024;

    /** The decoded picture, or a null image when the bytes are not an acceptable PNG. */
    static juce::Image decode (const void* data, size_t numBytes);

    /** The picture in a file, or a null image (read through a stream, never whole into memory). */
    static juce::Image decodeFile (const juce::File& file);

    /** True when the bytes start with a PNG signature and header whose size is within limits. */
    static bool hasAcceptablePngHeader (const void* data, size_t numBytes) noexcept;
};
