#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace zp
{

/** Where a voice's control-rate work (envelopes, LFOs, the filter's coefficients) happens: every
    `interval` samples counted from the note's start, wherever the host's blocks begin and end.
    A note therefore renders the same bits at any block size: the updates fall on the same
    samples and see the same times.

    32 samples is 0.73 ms at 44.1 kHz (0.33 ms at 96 kHz): short enough that a fast envelope or a
    20 Hz LFO moves the cutoff in steps too small to hear through a zero-delay-feedback filter, long
    enough that the coefficient arithmetic (a rational tan, two divisions, the powers of two) costs
    well under one instruction per sample. It is a power of two so that the position in the
    interval is a mask.

    Use:
        clock.noteStart();
        ...
        clock.render (numSamples, [&] { update at control rate },
                                  [&] (int start, int length) { render samples start .. start + length });
*/
class ControlClock
{
public:
    static constexpr int interval = 32;
    static_assert ((interval & (interval - 1)) == 0, "the interval is a power of two");

    /** Samples rendered since the note started start counting again from 0. */
    void noteStart() noexcept { position = 0; }

    /** True when the next sample is an update point. */
    bool isUpdateDue() const noexcept { return (position & (interval - 1)) == 0; }

    /** Samples from here to the next update point, at most numSamples. */
    int samplesUntilUpdate (int numSamples) const noexcept
    {
        const auto toNext = interval - (int) (position & (interval - 1));
        return toNext < numSamples ? toNext : numSamples;
    }

    void advance (int numSamples) noexcept { position += numSamples; }

    std::int64_t getPosition() const noexcept { return position; }

    /** Splits a block into runs between update points: update() runs at each point the block
        reaches (before that sample is rendered), renderRun (start, length) for each run. */
    template <typename Update, typename RenderRun>
    void render (int numSamples, Update&& update, RenderRun&& renderRun) noexcept
    {
        for (int done = 0; done < numSamples;)
        {
            if (isUpdateDue())
                update();

            const auto length = samplesUntilUpdate (numSamples - done);
            renderRun (done, length);
            advance (length);
            done += length;
        }
    }

private:
    std::int64_t position = 0;
};

} // namespace zp
