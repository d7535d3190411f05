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

/** How a loop's seam weighs the audio it fades out against the audio it fades in. Ends that
    match (a tone looped on whole periods) add up in amplitude, so they need gains that sum to 1;
    unrelated ends add up in power, so they need gains whose squares sum to 1. `automatic` picks
    between the two from how alike the two faded stretches of the recording are. Stored in the
    container: never renumber. */
enum class CrossfadeCurve : std::int32_t
{
    automatic = 0,
    power = 1,
    gain = 2
};

} // namespace zp
