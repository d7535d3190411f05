#pragma once

#include <cstdint>

namespace zp
{

/** How a voice treats a sample's loop: not at all, for as long as the voice sounds, or while the
    key is held (after the release the sample plays on past the loop's end). The configuration,
    the container's "loops" entry and the importer all use it; the numbers are the ones the
    container stores, so never renumber them. */
enum class LoopMode : std::int32_t
{
    none = 0,
    continuous = 1,
    sustain = 2
};

} // namespace zp
