#pragma once

namespace zp
{

/** The 14-bit pitch wheel: where it rests and how a position becomes a bend from -1 to +1.
    The two halves are scaled apart so that both ends reach a full bend: 0 gives -1 and 16383
    gives +1, with 8192 (not the midpoint of the range) at rest. */
namespace PitchWheel
{
    constexpr int centre = 8192;
    constexpr int maxValue = 16383;

    /** Bend from -1 to +1. Computed in T so each caller keeps its own precision. */
    template <typename T>
    constexpr T normalised (int value) noexcept
    {
        return value < centre ? (T) (value - centre) / (T) centre
                              : (T) (value - centre) / (T) (maxValue - centre);
    }
}

} // namespace zp
