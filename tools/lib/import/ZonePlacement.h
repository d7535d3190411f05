#pragma once

#include "PatchMapping.h"

namespace zp
{

namespace import::mapping
{
/** The first stage: the preset's zones placed on our keyboard. A zone whose pitch does not
    follow the keys in semitones becomes one zone per key; each gets our balance pan (a half of a
    stereo file goes hard to its side) and the sound sets it plays in (key switches choose them;
    a zone outside every key switch plays in all). */
struct ZonePlacement
{
    static void place (const Preset& preset, PatchMapping& patch);

    /** Our balance pan and gain for a constant-power pan q (-1..1), normalised so the centre has
        full level on both sides. */
    static std::pair<double, double> balanceFor (double q);
};
} // namespace import::mapping

} // namespace zp
