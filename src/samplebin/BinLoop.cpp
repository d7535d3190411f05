#include "BinLoop.h"
namespace zp
{


const char* BinLoop::modeName (LoopMode mode) noexcept
{
    switch (mode)
    {
        case LoopMode::none:       return "none";
        case LoopMode::continuous: return "continuous";
        case LoopMode::sustain:    return "sustain";
    }

    return "?";
}

std::optional<LoopMode> BinLoop::parseMode (const juce::String& text)
{
    for (const auto m : { LoopMode::none, LoopMode::continuous, LoopMode::sustain })
        if (text == modeName (m))
            return m;

    return std::nullopt;
}

namespace LoopEntry
{
juce::MemoryBlock encode (const std::vector<LoopRecord>& records)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) records.size());

    for (const auto& r : records)
    {
        out.writeInt (r.sampleIndex);
        out.writeInt (r.start);
        out.writeInt (r.end);
        out.writeInt (r.mode);
        out.writeInt (r.crossFadeFrames);
    }

    return out.getMemoryBlock();
}

std::vector<LoopRecord> decode (const void* data, size_t size)
{
    if (data == nullptr || size < 4)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto count = (std::int32_t) juce::ByteOrder::littleEndianInt (bytes);

    // The count is checked against the bytes that follow before anything is reserved.
    if (count < 0 || (std::uint64_t) count * recordBytes > (std::uint64_t) size - 4)
        return {};

    std::vector<LoopRecord> records ((size_t) count);

    for (std::int32_t i = 0; i < count; ++i)
    {
        const auto* p = bytes + 4 + (size_t) i * recordBytes;
        auto& r = records[(size_t) i];
        r.sampleIndex = (std::int32_t) juce::ByteOrder::littleEndianInt (p);
        r.start = (std::int32_t) juce::ByteOrder::littleEndianInt (p + 4);
        r.end = (std::int32_t) juce::ByteOrder::littleEndianInt (p + 8);
        r.mode = (std::int32_t) juce::ByteOrder::littleEndianInt (p + 12);
        r.crossFadeFrames = (std::int32_t) juce::ByteOrder::littleEndianInt (p + 16);
    }

    return records;
}

std::string problem (const LoopRecord& r, std::int64_t sampleFrames)
{
    if (r.mode < (std::int32_t) LoopMode::none || r.mode > (std::int32_t) LoopMode::sustain)
        return "unknown loop mode " + std::to_string (r.mode);

    if (r.end <= r.start)
        return "loop end " + std::to_string (r.end) + " is not after its start " + std::to_string (r.start);

    if (r.start < 0 || (std::int64_t) r.end > sampleFrames)
        return "loop " + std::to_string (r.start) + ".." + std::to_string (r.end) + " lies outside the sample's "
             + std::to_string (sampleFrames) + " frames";

    if (r.crossFadeFrames < 0)
        return "negative loop cross-fade " + std::to_string (r.crossFadeFrames);

    return {};
}
} // namespace LoopEntry

juce::StringPairArray BinLoop::toWavMetadata (const std::optional<BinLoop>& loop)
{
    juce::StringPairArray values;

    if (! loop)
        return values;

    values.set ("MidiUnityNote", "60");
    values.set ("NumSampleLoops", "1");
    values.set ("Loop0Identifier", "0");
    values.set ("Loop0Type", "0");
    values.set ("Loop0Start", juce::String (loop->start));
    values.set ("Loop0End", juce::String (loop->end - 1));
    values.set ("Loop0Fraction", "0");
    values.set ("Loop0PlayCount", "0");
    return values;
}

} // namespace zp
