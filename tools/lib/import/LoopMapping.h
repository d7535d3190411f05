#pragma once

#include "PatchMapping.h"

#include <optional>

namespace zp
{

namespace import::mapping
{
/** Where a zone's copy of its sample begins and ends, and the loop that copy carries. A zone
    that loops one sample differently from another gets a copy of its own. */
struct LoopMapping
{
    /** The frames of the sample a region plays: its copy is trimmed to these. */
    static std::pair<juce::int64, juce::int64> copyRange (const Instrument& instrument, const Region& r);

    /** The region's loop on its copy of the sample; nothing when it does not loop or its loop
        does not lie inside the copy. */
    static std::optional<zp::BinLoop> loopFor (const Instrument& instrument, const Region& r);

    /** Reports the placed zones whose loops cannot be kept (they play unlooped). */
    static void check (PatchMapping& patch);
};
} // namespace import::mapping

} // namespace zp
