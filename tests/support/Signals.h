#pragma once

// Test signals and hand-made bytes shared by every suite. Header-only, so the fixture generators
// that do not link the test support library can use them too.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport
{
/** numFrames of a sine of hz at the sample rate, peaking at level. */
inline std::vector<float> sine (double hz, double rate, int numFrames, float level = 0.5f)
{
    std::vector<float> frames ((size_t) std::max (0, numFrames));

    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate);

    return frames;
}

/** The sine as a container of that depth stores it (8, 16 or 24-bit integer; 32 is float and
    stays as it is), so that round trips through files and containers compare exactly. */
inline std::vector<float> storedSine (double hz, double rate, int numFrames, float level = 0.5f, int bits = 16)
{
    auto frames = sine (hz, rate, numFrames, level);

    if (bits != 32)
    {
        const auto scale = std::ldexp (1.0, bits - 1);

        for (auto& f : frames)
            f = (float) (std::round ((double) f * scale) / scale);
    }

    return frames;
}

/** Bytes written in order, numbers little-endian, for containers and files made by hand. */
struct Bytes
{
    Bytes& int32 (std::int32_t v) { out.writeInt (v); return *this; }
    Bytes& text (const std::string& s) { out.write (s.data(), s.size()); return *this; }
    Bytes& named (const std::string& s) { return int32 ((std::int32_t) s.size()).text (s); }
    Bytes& block (const juce::MemoryBlock& b) { out << b; return *this; }

    Bytes& bytes (std::initializer_list<int> values)
    {
        for (auto v : values)
            out.writeByte ((char) v);

        return *this;
    }

    juce::MemoryBlock get() const { return out.getMemoryBlock(); }

    juce::MemoryOutputStream out;
};

/** Overwrites the 32-bit little-endian number at the offset. */
inline void putInt (juce::MemoryBlock& block, size_t offset, std::int32_t v)
{
    const auto le = juce::ByteOrder::swapIfBigEndian ((std::uint32_t) v);
    block.copyFrom (&le, (int) offset, 4);
}
} // namespace testsupport
