#include "engine/InterpolationKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace zp::InterpolationKernels;

namespace
{
/** Random frames of the stored type, the full range of the integers included. */
template <typename T>
std::vector<T> randomFrames (int n, juce::Random& random)
{
    std::vector<T> frames ((size_t) n);

    for (auto& f : frames)
    {
        if constexpr (std::is_same_v<T, float>)
            f = random.nextFloat() * 4.0f - 2.0f;
        else
            f = (T) random.nextInt (juce::Range<int> (std::numeric_limits<T>::min(), std::numeric_limits<T>::max() + 1));
    }

    return frames;
}

/** What whole-float storage gave: each frame widened to its float first, then
    ((1 - f) * frame(k) + f * frame(k + 1)) [* weight] [+ mix], sample by sample. */
template <bool accumulate, bool weighted, typename T>
std::vector<float> widenedFirst (const Positions& p, const std::vector<T>& frames, float weight, std::vector<float> mix, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const auto k = p.frame[i];
        auto v = p.complement[i] * zp::storedToFloat (frames[(size_t) k]) + p.fraction[i] * zp::storedToFloat (frames[(size_t) k + 1]);

        if constexpr (weighted)
            v *= weight;

        if constexpr (accumulate)
            v = mix[(size_t) i] + v;

        mix[(size_t) i] = v;
    }

    return mix;
}

template <bool accumulate, bool weighted, typename T>
void expectSameAsWidenedFirst (juce::Random& random)
{
    constexpr int numFrames = 4096;
    const auto frames = randomFrames<T> (numFrames, random);

    // Steps from slow to fast, and runs that are not a multiple of four.
    for (const auto& [step, n] : { std::pair { 0.37, 253 }, { 1.0, 256 }, { 1.4999, 255 }, { 7.25, 250 } })
    {
        Positions p;
        auto position = (std::uint64_t) random.nextInt (100) << 32 | (std::uint32_t) random.nextInt();
        advance (position, (std::uint64_t) (step * 4294967296.0), p.position, n);
        split (p, n);

        std::vector<float> mix ((size_t) n);

        for (auto& m : mix)
            m = random.nextFloat() - 0.5f;

        const auto weight = 0.3f + random.nextFloat();
        const auto expected = widenedFirst<accumulate, weighted> (p, frames, weight, mix, n);
        interpolate<accumulate, weighted, T> (p, frames.data(), weight, mix.data(), n);

        ASSERT_EQ (std::memcmp (mix.data(), expected.data(), sizeof (float) * (size_t) n), 0)
            << sizeof (T) << "-byte frames, step " << step << (accumulate ? ", accumulating" : "") << (weighted ? ", weighted" : "");
    }
}

template <typename T>
void expectEveryKindSameAsWidenedFirst (juce::Random& random)
{
    expectSameAsWidenedFirst<false, false, T> (random);
    expectSameAsWidenedFirst<false, true, T> (random);
    expectSameAsWidenedFirst<true, true, T> (random);
}
} // namespace

TEST (InterpolationKernels, StoredFramesInterpolateToTheBitsOfFramesWidenedFirst)
{
    // Integer frames are scaled once after the sum, four samples at a time; both must give what
    // widening every frame to its float and interpolating sample by sample gave.
    juce::Random random (7);

    for (int round = 0; round < 20; ++round)
    {
        expectEveryKindSameAsWidenedFirst<std::int8_t> (random);
        expectEveryKindSameAsWidenedFirst<std::int16_t> (random);
        expectEveryKindSameAsWidenedFirst<float> (random);
    }
}
