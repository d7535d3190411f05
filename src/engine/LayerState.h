#pragma once

#include "StreamedFrameReader.h"

#include <algorithm>
#include <cstdint>

namespace zp { struct SampleLoop; }
class SegmentEnvelope;

/** The playing state of one velocity layer of a note; its frames are read through the
    StreamedFrameReader it is (from memory, and for a streamed sample from its ring). */
struct LayerState : zp::StreamedFrameReader
{
    /** Read position in frames, in fixed point with 32 fraction bits. Adding a step is exact, so
        a long note keeps its pitch (in float, every step rounds to the position's own precision,
        which bends the pitch by tens of cents a few seconds in) and the output never depends on
        how the host splits its blocks. */
    std::uint64_t position = 0;
    int length = 0;                 ///< frames the layer can play
    float increment = 1.0f;         ///< frames advanced per output sample
    float baseIncrement = 1.0f;     ///< the increment before pitch modulation
    float layerGain = 1.0f;         ///< the layer's own gain (linear)
    float weight = 1.0f;            ///< cross-fade weight
    bool playing = false;           ///< not yet at its end
    float velocityRangeFrom = 0.0f;
    float velocityRangeTo = 0.0f;
    float xFadeVelocityTo = 0.0f;

    /** The loop the layer plays (frames then point at its rendered frames), null once it plays
        straight on. */
    const zp::SampleLoop* loop = nullptr;
    bool leaveLoop = false;         ///< a sustain loop whose note was released

    /** The layer's own envelope (one of its voice's), null when it follows the voice's. */
    SegmentEnvelope* envelope = nullptr;

    /** Samples the layer can play from here without reaching its last frame (a cached bound,
        0 when it must be worked out again). */
    int safeSamples = 0;

    static constexpr double fixedOne = 4294967296.0;   ///< one frame in fixed point

    /** Whole frames as a fixed-point position. */
    static std::uint64_t fixedFrames (std::int64_t frames) noexcept { return (std::uint64_t) frames << 32; }

    /** The position in frames (fractional). */
    double positionInFrames() const noexcept { return (double) position / fixedOne; }

    /** The frame the position is in. */
    std::int64_t wholeFrame() const noexcept { return (std::int64_t) (position >> 32); }

    /** The increment in fixed point, rounded to the nearest step. A step of more than 2^30
        frames ends any layer at once, so larger ones are held there and a position (below 2^63)
        plus a step never overflows. */
    std::uint64_t fixedStep() const noexcept
    {
        return (std::uint64_t) (std::min ((double) increment, 1073741824.0) * fixedOne + 0.5);
    }
};
