/*
 * Works out which frames of a sample a zone keeps and moves its loop onto that trimmed copy. Loop
 * points count from the copy's start, so loopFor depends on copyRange.
 */
#include "LoopMapping.h"

#include <cmath>
#include <limits>

namespace zp
{

namespace import::mapping
{
std::pair<juce::int64, juce::int64> LoopMapping::copyRange (const Instrument& instrument, const Region& r)
{
    const auto length = (juce::int64) instrument.samples[(size_t) r.sample].frames.size();
    // The offset is held inside the sample, and a negative end means the sample's end.
    const auto start = juce::jlimit<juce::int64> (0, std::max<juce::int64> (0, length - 1), r.offset);
    const auto end = r.end < 0 ? length : juce::jlimit<juce::int64> (start + 1, length, r.end);
    return { start, end };
}

std::optional<zp::BinLoop> LoopMapping::loopFor (const Instrument& instrument, const Region& r)
{
    if (r.loopMode == zp::LoopMode::none)
        return std::nullopt;

    const auto [start, end] = copyRange (instrument, r);

    // The end is exclusive, so a loop may finish exactly where the copy does.
    if (r.loopStart < start || r.loopEnd <= r.loopStart || r.loopEnd > end
        || r.loopEnd - start > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;

    zp::BinLoop loop;
    loop.start = (std::int32_t) (r.loopStart - start);
    loop.end = (std::int32_t) (r.loopEnd - start);
    loop.mode = r.loopMode;

    // Seconds of the recording; the voice blends no more than the frames before the loop.
    const auto fade = r.loopCrossfade * instrument.samples[(size_t) r.sample].sampleRate;
    // With a copy from frame 100 and a loop from 300, loop.start is 200; a fade of 0.01 s at 44100
    // Hz is 441 frames and is cut to 200.
    loop.crossFadeFrames = fade > 0.0 ? (std::int32_t) std::min<double> (std::round (fade), loop.start) : 0;
    return loop;
}

void LoopMapping::check (PatchMapping& patch)
{
    int outside = 0;

    for (const auto& p : patch.placed)
        if (p.region.loopMode != zp::LoopMode::none && ! loopFor (patch.instrument, p.region))
            ++outside;

    if (outside > 0)
        patch.warn ("loop points past the sample's end or out of order in " + plural (outside, "zone", "zones").toStdString()
                    + "; those zones play unlooped");
}
} // namespace import::mapping

} // namespace zp
