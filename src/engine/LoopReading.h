#pragma once

#include "LayerReading.h"
#include "SampleLoop.h"

#include "samplebin/SampleEntry.h"

#include <cstdint>

namespace zp::LayerReading
{
/** Plays a layer through its loop, adding into mix with the weight. Returns the sample at which
    the layer ended, or -1 when it is still playing. Inline, as the rest of the layer reading. */
inline int readLoop (LayerState& s, float* mix, int numSamples, float weight) noexcept
{
    // Runs of samples up to the loop end, then an exact wrap in fixed point: the positions are
    // those of one long run, however the host splits its blocks.
    auto i = 0;

    while (s.loop != nullptr && i < numSamples)
    {
        const auto& loop = *s.loop;
        const auto end = LayerState::fixedFrames (loop.end);

        // A released sustain loop leaves where its frames join the recording's own: before the
        // faded seam, where both read alike, or once a seam it was released in has played. That
        // seam ends on the audio before the loop start, so the voice wraps first and goes on from
        // the start; a loop without a fade ends on its own last frame and goes on past the end.
        const auto pastEnd = s.position >= end;

        if (pastEnd && ! (s.leaveLoop && loop.crossfade == 0))
            s.position = LayerState::fixedFrames (loop.start) + (s.position - end) % LayerState::fixedFrames (loop.end - loop.start);

        if (s.leaveLoop && (pastEnd || s.wholeFrame() + 1 < loop.end - loop.crossfade))
        {
            s.frames = s.sample->buffer->getReadPointer (0);
            s.format = s.sample->buffer->getFormat();
            s.loop = nullptr;
            s.safeSamples = 0;
            break;
        }

        if (pastEnd)
            continue;

        const auto step = s.fixedStep();
        const auto left = (std::uint64_t) (numSamples - i);
        const auto run = (int) (step == 0 ? left : std::min (left, (end - s.position + step - 1) / step));

        kernels::Positions p;
        kernels::advance (s.position, step, p.position, run);
        kernels::split (p, run);
        kernels::interpolateStored<true, true> (p, s.frames, s.format, weight, mix + i, run);
        i += run;
    }

    if (i >= numSamples)
        return -1;

    return finishLayer (s, mix, i, numSamples, weight);
}
} // namespace zp::LayerReading
