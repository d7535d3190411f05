#include "SampleCopies.h"

#include "LoopMapping.h"

#include <cmath>
#include <limits>

namespace zp
{

namespace import::mapping
{
int SampleCopies::copyFor (const Region& r, double cents)
{
    const auto& s = instrument.samples[(size_t) r.sample];
    const auto length = (juce::int64) s.frames.size();
    const auto [start, end] = LoopMapping::copyRange (instrument, r);
    const auto rate = (double) s.sampleRate * std::pow (2.0, cents / 1200.0);

    if (! (rate >= 100.0 && rate <= 1.0e6))
        return -1;

    const auto stored = (int) std::lround (rate);
    const auto loop = LoopMapping::loopFor (instrument, r);
    const auto key = Key (r.sample, start, end, stored, loop ? (int) loop->mode : -1, loop ? loop->start : -1,
                          loop ? loop->end : -1, loop ? loop->crossFadeFrames : -1);

    if (auto it = index.find (key); it != index.end())
        return it->second;

    // The lowest key of these frames at this rate: there is a copy already when it matches.
    const auto first = index.lower_bound (Key (r.sample, start, end, stored, std::numeric_limits<int>::min(),
                                               std::numeric_limits<std::int32_t>::min(), 0, 0));
    const auto loopedOtherwise = first != index.end() && std::get<0> (first->first) == r.sample
                                 && std::get<1> (first->first) == start && std::get<2> (first->first) == end
                                 && std::get<3> (first->first) == stored;

    InstrumentMapper::OutputSample out;
    out.source = r.sample;
    out.start = start;
    out.end = end;
    out.sampleRate = stored;
    out.bitsPerSample = s.bitsPerSample;
    out.loop = loop;

    // The plain copy keeps the sample's own name; trimmed or retuned copies say so.
    juce::String n (juce::String::fromUTF8 (s.name.c_str()));

    if (start > 0 || end < length)
        n << " [" << start << "-" << end << "]";

    if (stored != s.sampleRate)
        n << " @" << stored;

    // Names must stay unique: a second copy of the same frames is named by its loop.
    if (loopedOtherwise)
    {
        n << " [loop";

        if (loop)
        {
            n << " " << loop->start << "-" << loop->end;

            if (loop->mode == zp::LoopMode::sustain)
                n << " sustain";

            if (loop->crossFadeFrames > 0)
                n << " xf" << loop->crossFadeFrames;
        }
        else
        {
            n << " none";
        }

        n << "]";
    }

    out.name = n.toStdString();
    const auto copy = (int) samples.size();
    samples.push_back (out);
    index[key] = copy;
    return copy;
}
} // namespace import::mapping

} // namespace zp
