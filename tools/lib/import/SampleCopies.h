#pragma once

#include "PatchMapping.h"

#include <map>
#include <tuple>

namespace zp
{

namespace import::mapping
{
/** The container's samples: one copy per stretch of a source sample, stored rate and loop, shared
    by every zone (of every patch) that plays the same. The plain copy keeps the source's name;
    trimmed, retuned and otherwise looped copies say so in theirs. */
class SampleCopies
{
public:
    SampleCopies (const Instrument& instrument, std::vector<InstrumentMapper::OutputSample>& samples)
        : instrument (instrument), samples (samples) {}

    /** The container sample for a region at a rate retuned by `cents`; -1 when that rate is out
        of the container's reach. */
    int copyFor (const Region& r, double cents);

    const std::string& nameOf (int copy) const { return samples[(size_t) copy].name; }

private:
    /** What makes a container sample: the source, its frames, the stored rate and the loop
        (mode, start, end, cross-fade; -1 for none). */
    using Key = std::tuple<int, juce::int64, juce::int64, int, int, std::int32_t, std::int32_t, std::int32_t>;

    const Instrument& instrument;
    std::vector<InstrumentMapper::OutputSample>& samples;
    std::map<Key, int> index;
};
} // namespace import::mapping

} // namespace zp
