#pragma once

#include "ChokeGroups.h"
#include "PatchMapping.h"

#include "config/ConfigDocument.h"

#include <optional>

namespace zp
{

namespace import::mapping
{
/** What a patch does with keys and velocity beyond its sounds: mono key groups for exclusive
    classes whose keys form one range, key switches choosing sound sets, and the velocity
    sensitivity the source's velocity curve comes nearest to. */
struct KeysAndVelocity
{
    /** The key ranges of the exclusive classes that can be kept (at most twelve). */
    static std::vector<ChokeGroups::Range> keyGroups (PatchMapping& patch);

    /** Those ranges as the patch's KeyGroups ("Choke 1", ...); nothing when there are none. */
    static std::optional<std::vector<zp::ConfigDocument::KeyGroup>> keyGroupSection (const std::vector<ChokeGroups::Range>& ranges);

    /** The patch's velocity sensitivity: the most common velocity exponent, 0 to 2. */
    static double velocitySensitivity (PatchMapping& patch);

    /** The key switches, one per switch key, over the range every zone's switch keys span;
        nothing when the patch has none. */
    static std::optional<zp::ConfigDocument::Keyswitches> keyswitchSection (PatchMapping& patch);
};
} // namespace import::mapping

} // namespace zp
