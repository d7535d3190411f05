#include "SampleLoop.h"

#include "samplebin/SampleBin.h"
#include "samplebin/SampleFrames.h"

#include <algorithm>
#include <cmath>
namespace zp
{


bool SampleLoop::check (LoopConfig& loop, const std::string& sampleName, int length, std::string& problems)
{
    if (loop.mode != LoopMode::continuous && loop.mode != LoopMode::sustain)
        return false;

    const auto say = [&] (const std::string& what) { problems += sampleName + ": " + what + "\n"; };

    // Every number comes from the configuration unchecked; int arithmetic below cannot overflow
    // once start and end lie inside the sample.
    if (loop.start < 0 || loop.end > length || loop.start >= loop.end)
    {
        say ("loop " + std::to_string (loop.start) + " to " + std::to_string (loop.end)
             + " does not fit the sample's " + std::to_string (length) + " frames; it plays without a loop");
        return false;
    }

    if (loop.crossfade < 0)
    {
        say ("negative cross-fade; it plays without a loop");
        return false;
    }

    const auto longest = std::min (loop.start, loop.end - loop.start);

    if (loop.crossfade > longest)
    {
        say ("cross-fade of " + std::to_string (loop.crossfade) + " frames shortened to " + std::to_string (longest));
        loop.crossfade = longest;
    }

    return true;
}

namespace
{
    /** How alike the stretch the seam fades out (the loop's last n frames) and the one it fades
        in (the n frames before the loop start) are: their normalised correlation, -1 to 1, and 0
        when either is silent. */
    double correlationOf (const std::vector<float>& frames, int start, int end, int n) noexcept
    {
        double both = 0.0, out = 0.0, in = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const auto a = (double) frames[(size_t) (end - n + i)];
            const auto b = (double) frames[(size_t) (start - n + i)];
            both += a * b;
            out += a * a;
            in += b * b;
        }

        return out > 0.0 && in > 0.0 ? both / std::sqrt (out * in) : 0.0;
    }

    /** Fades the seam over the frames in place. The fade writes only from end - crossfade on and
        reads the audio before the loop start, which lies below that (check keeps the fade within
        the loop and the audio before it), and reads each frame it writes just before writing it,
        so fading in place gives the same frames as fading from a separate copy of the sample.
        The correlation is taken before anything is written. */
    void fadeSeam (SampleLoop& loop)
    {
        auto& frames = loop.frames;
        const auto n = loop.crossfade;
        loop.correlation = n > 0 ? correlationOf (frames, loop.start, loop.end, n) : 0.0;

        // Two stretches of correlation r, faded with gains a and b, sound at a^2 + b^2 + 2rab of
        // their power. The gains follow a quarter cosine and sine, scaled so that this stays 1:
        // unchanged (equal power) for unrelated stretches, summing to 1 (equal gain) for alike
        // ones. Stretches that tend to cancel are treated as unrelated: raising the gains to
        // make up for them would swell wherever they do not cancel.
        const auto r = loop.curve == CrossfadeCurve::power  ? 0.0
                       : loop.curve == CrossfadeCurve::gain ? 1.0
                                                            : std::clamp (loop.correlation, 0.0, 1.0);

        // The fade reaches the audio before the loop start fully on the loop's last frame, so the
        // wrap to the start continues the recording there without a step.
        for (int i = 0; i < n; ++i)
        {
            const auto angle = 0.5 * juce::MathConstants<double>::pi * (double) (i + 1) / (double) n;
            const auto fadeOut = std::cos (angle), fadeIn = std::sin (angle);
            const auto scale = 1.0 / std::sqrt (1.0 + 2.0 * r * fadeOut * fadeIn);
            const auto j = loop.end - n + i;
            frames[(size_t) j] = (float) ((double) frames[(size_t) j] * (fadeOut * scale)
                                          + (double) frames[(size_t) (loop.start - n + i)] * (fadeIn * scale));
        }

        frames[(size_t) loop.end] = frames[(size_t) loop.start];
    }
}

std::shared_ptr<const SampleLoop> SampleLoop::render (const LoopConfig& loop, const SampleFrames& source)
{
    // Read straight into the loop's frames: a float copy of the sample on the way would be
    // cleared, filled and freed again for every looped sample of every activation.
    auto result = std::make_shared<SampleLoop>();
    result->start = loop.start;
    result->end = loop.end;
    result->mode = loop.mode;
    result->crossfade = loop.crossfade;
    result->curve = loop.curve;
    result->frames.assign ((size_t) loop.end + 1, 0.0f);

    if (source.getNumChannels() > 0)
        source.readFloats (0, 0, std::clamp (source.getNumSamples(), 0, loop.end), result->frames.data());

    fadeSeam (*result);
    return result;
}

namespace
{
    LoopConfig containerLoop (const SampleEntry& entry, const SampleBin& bin)
    {
        const auto& samples = bin.getSamples();

        if (samples.empty() || &entry < samples.data() || &entry >= samples.data() + samples.size())
            return {};

        if (const auto stored = bin.getLoop ((int) (&entry - samples.data())))
            return { stored->start, stored->end, stored->mode, stored->crossFadeFrames, stored->curve };

        return {};
    }
}

std::shared_ptr<const SampleLoop> SampleLoops::load (SampleEntry& entry, SampleBin& bin)
{
    if (const auto it = built.find (entry.name); it != built.end())
        return it->second;

    // The configuration's <Loop> wins; otherwise the loop the container stored with the sample.
    const auto config = configs.find (entry.name);
    auto loop = config != configs.end() ? config->second : containerLoop (entry, bin);
    const auto firstTime = checked.insert (entry.name).second;
    std::string lines;

    if (! SampleLoop::check (loop, entry.name, std::max (0, (int) entry.lengthInFrames), lines))
    {
        if (firstTime)
            problems += lines;

        bin.loadSample (entry);
        return nullptr;
    }

    if (firstTime)
        problems += lines;

    bin.loadSample (entry, false);

    if (entry.buffer == nullptr || entry.buffer->getNumChannels() < 1)
        return nullptr;

    auto rendered = SampleLoop::render (loop, *entry.buffer);
    built.emplace (entry.name, rendered);
    return rendered;
}

} // namespace zp
