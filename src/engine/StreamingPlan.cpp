#include "StreamingPlan.h"

#include "config/StreamingLimits.h"

#include "config/InstrumentConfig.h"
#include "samplebin/SampleBin.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace zp
{
int StreamingPlan::ringFrames (int segmentFrames) const noexcept
{
    const auto segment = (std::int64_t) std::max (1, segmentFrames);

    if (blockFrames <= 0)
        return (int) std::min ((std::int64_t) maxRingFrames, 2 * segment);

    // The furthest frame asked for lies less than this beyond the frame a host block starts in:
    // that block's own frames, the next one's and the lead, with a frame each for the fraction
    // of the position and the neighbour that the interpolation reads.
    const auto inc = std::clamp ((double) increment, 0.0, (double) maxIncrement);
    const auto reach = std::ceil (2.0 * (double) blockFrames * inc) + (double) std::max (0, loadAhead) + 2.0;
    const auto wanted = std::min ((double) maxRingFrames, std::floor (reach / (double) segment) + 2.0);
    const auto segments = std::max ((std::int64_t) 2, std::min ((std::int64_t) wanted, maxRingFrames / segment));
    return (int) (segments * segment);
}

StreamingPlan StreamingPlan::forPatch (const PatchConfig& patch, const SampleBin& bin, double outputRate, int maxBlock,
                                       int loadAhead, int preloadFrames, int loadFrames)
{
    StreamingPlan plan;
    plan.blockFrames = std::max (minBlockFrames, maxBlock);
    plan.loadAhead = StreamingLimits::loadAtFramesLeft.clamp (loadAhead);

    const auto rate = outputRate > 0.0 ? outputRate : 44100.0;
    const auto preload = StreamingLimits::preloadFrames.clamp (preloadFrames);
    const auto load = StreamingLimits::loadFrames.clamp (loadFrames);

    // The rate of every sample the container would stream, by name.
    std::unordered_map<std::string_view, double> streamedRates;

    for (const auto& entry : bin.getSamples())
        if (entry.isDecodable() && SampleBin::streamsWith ((std::int64_t) entry.lengthInFrames, preload, load))
            streamedRates.try_emplace (entry.name, (double) entry.sampleRate);

    if (streamedRates.empty())
        return plan;

    // Key groups raise the pitch of the keys they hold; keys outside every group play untuned.
    auto keyGroupTuning = 0.0;

    for (const auto& group : patch.keyGroups)
        keyGroupTuning = std::max (keyGroupTuning, (double) group.tuneSt + (double) group.tuneCt / 100.0);

    auto highest = 1.0;

    for (const auto& sound : patch.sounds)
    {
        const auto semitones = (double) std::min (127, sound.noteRangeTo) - (double) sound.centerNote + (double) sound.tuneSt
                             + (double) sound.tuneCt / 100.0 + (double) patch.tuneSt + (double) patch.tune + keyGroupTuning
                             + (double) pitchHeadroomSemitones;
        const auto pitch = std::pow (2.0, semitones / 12.0);

        for (const auto& element : sound.elements)
        {
            for (const auto& name : element.samples)
            {
                const auto found = streamedRates.find (name);

                if (found == streamedRates.end())
                    continue;

                const auto increment = pitch * found->second / rate;

                // The configuration is a downloaded file: a tuning that is not a number plans for
                // the most.
                highest = std::isfinite (increment) ? std::max (highest, increment) : (double) maxIncrement;
            }
        }
    }

    plan.increment = (float) std::min (highest, (double) maxIncrement);
    return plan;
}
} // namespace zp
