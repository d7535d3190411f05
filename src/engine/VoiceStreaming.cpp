// A voice's streaming: the lead its note asks for, the loads its streamed layers queue ahead of
// what they play, and the rings they hand back.

#include "XFadeSamplerVoice.h"

#include "SampleLoader.h"
#include "StreamingRuntime.h"

#include <algorithm>
#include <cstdint>

//==============================================================================
void XFadeSamplerVoice::takeStreamingSettings() noexcept
{
    preloadFrames = settings.dfdPreloadFrames;
    loadFrames = settings.dfdLoadFrames;
    loadAtFramesLeft = settings.dfdLoadAtFramesLeft;

    // The settings may have moved since activation: the note never asks for more than the
    // container keeps in memory or a ring holds. Each ring keeps the lead below its length less
    // a segment, so no load writes into the segment being played.
    if (streaming != nullptr && streaming->isStreamingEnabled())
    {
        preloadFrames = std::min (preloadFrames, streaming->getPreloadFrames());
        loadFrames = std::min (loadFrames, streaming->getLoadFrames());
    }

    preloadFrames = std::max (1, preloadFrames);
    loadFrames = std::max (2, loadFrames);
    loadAtFramesLeft = std::max (1, loadAtFramesLeft);
}

void XFadeSamplerVoice::releaseRings() noexcept
{
    for (auto& state : layerStates)
        state.releaseRing (streaming);
}

void XFadeSamplerVoice::requestStreamingLoads (int numSamples) noexcept
{
    if (firstActiveLayer < 0)
        return;

    const auto offline = streaming != nullptr && streaming->isOfflineRendering();

    for (int i = firstActiveLayer; i <= lastActiveLayer; ++i)
    {
        auto& state = layerStates[(size_t) i];
        state.offline = offline;
        requestLoads (state, numSamples);
    }
}

void XFadeSamplerVoice::requestLoads (LayerState& s, int numSamples) noexcept
{
    if (s.ringBuffer == nullptr || ! s.playing || loader == nullptr || s.segmentFrames < 1)
        return;

    // The last frame this block reads (as a whole frame). A request fires whenever it comes
    // within reach of a block not yet asked for, so a block that moves further than the lead
    // cannot step over a request and leave a segment never loaded.
    const auto last = (std::int64_t) (s.positionInFrames() + (double) s.increment * (double) std::max (0, numSamples - 1));

    s.queueLoads (*loader, streaming != nullptr ? &streaming->loadsQueued : nullptr, s.wholeFrame(), last, s.increment,
                  s.length);
}
