#pragma once

namespace zp
{

/** Ranges and defaults of the streaming settings. The host parameters take their ranges and
    defaults from here, the configuration parser its defaults, and the container its clamps, so
    a value stored in a project means the same to all three. */
namespace StreamingLimits
{
    struct Range
    {
        int min, max, def;

        constexpr int clamp (int v) const noexcept { return v < min ? min : (v > max ? max : v); }
    };

    /** Frames of a streamed sample kept in memory from its start. */
    constexpr Range preloadFrames { 1024, 88200, 44100 };

    /** Frames one disk load brings in; each ring buffer holds whole such segments, two or more. */
    constexpr Range loadFrames { 1024, 44100, 22050 };

    /** Frames of playback a load has to arrive (beyond the longest host block planned for). */
    constexpr Range loadAtFramesLeft { 512, 44100, 11025 };

    /** Ring buffers one activation asks for. */
    constexpr Range numRingBuffers { 0, 256, 0 };
}

} // namespace zp
