/*
 * Converts loops between the raw records of the "loops" entry, the names and attributes of a pack
 * manifest, and WAV metadata. encode, encodedBytes and decode share one layout and have to change
 * together. decode checks sizes only, so the numbers it returns are still raw: problem judges the
 * mode, range and cross-fade, and curveOf turns the curve number into a usable curve.
 */
#include "BinLoop.h"

#include <algorithm>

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

    // Reached only by a number outside the enum; parseMode does not accept this text back.
    return "?";
}

std::optional<LoopMode> BinLoop::parseMode (const juce::String& text)
{
    // Compares with modeName's own output, so the spellings live in one place, but a new mode has
    // to be added to this list too. The match is case-sensitive.
    for (const auto m : { LoopMode::none, LoopMode::continuous, LoopMode::sustain })
        if (text == modeName (m))
            return m;

    return std::nullopt;
}

const char* BinLoop::curveName (CrossfadeCurve curve) noexcept
{
    switch (curve)
    {
        case CrossfadeCurve::automatic: return "auto";
        case CrossfadeCurve::power:     return "power";
        case CrossfadeCurve::gain:      return "gain";
    }

    return "?";
}

std::optional<CrossfadeCurve> BinLoop::parseCurve (const juce::String& text)
{
    for (const auto c : { CrossfadeCurve::automatic, CrossfadeCurve::power, CrossfadeCurve::gain })
        if (text == curveName (c))
            return c;

    return std::nullopt;
}

CrossfadeCurve BinLoop::curveOf (std::int32_t stored) noexcept
{
    // The cast happens only for the two numbers named here; anything else, negative numbers
    // included, becomes automatic.
    return stored == (std::int32_t) CrossfadeCurve::power || stored == (std::int32_t) CrossfadeCurve::gain
               ? (CrossfadeCurve) stored
               : CrossfadeCurve::automatic;
}

namespace LoopEntry
{
namespace
{
    // Shared by encode and encodedBytes so that both decide alike. Any nonzero number counts, even
    // one curveOf does not know.
    bool needsExtension (const std::vector<LoopRecord>& records) noexcept
    {
        return std::any_of (records.begin(), records.end(), [] (const LoopRecord& r) { return r.curve != 0; });
    }
}

juce::MemoryBlock encode (const std::vector<LoopRecord>& records)
{
    juce::MemoryOutputStream out;
    // writeInt stores little-endian on every platform, which is what decode reads.
    out.writeInt ((int) records.size());

    for (const auto& r : records)
    {
        out.writeInt (r.sampleIndex);
        out.writeInt (r.start);
        out.writeInt (r.end);
        out.writeInt (r.mode);
        out.writeInt (r.crossFadeFrames);
    }

    if (needsExtension (records))
    {
        out.writeInt (extensionFields);

        for (const auto& r : records)
            out.writeInt (r.curve);
    }

    return out.getMemoryBlock();
}

std::int64_t encodedBytes (const std::vector<LoopRecord>& records) noexcept
{
    const auto count = (std::int64_t) records.size();
    // Two records take 4 + 40 = 44 bytes; if either has a curve, the extension adds 4 + 8 for a
    // total of 56.
    return 4 + count * recordBytes + (needsExtension (records) ? 4 + count * extensionFields * 4 : 0);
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

    // The extension: its field count and the fields must all be there. The count is below
    // 2^27 here (its records fit the payload), so the fields' bytes fit 64 bits for any field
    // count.
    const auto extension = (std::uint64_t) 4 + (std::uint64_t) count * recordBytes;

    // A payload that ends with its records is complete, so they are returned with curve 0 instead
    // of being rejected.
    if ((std::uint64_t) size < extension + 4)
        return records;

    const auto fields = (std::int32_t) juce::ByteOrder::littleEndianInt (bytes + extension);

    // The test above keeps this subtraction from wrapping below zero.
    if (fields <= 0 || (std::uint64_t) fields * (std::uint64_t) count * 4 > (std::uint64_t) size - extension - 4)
        return records;

    // Steps by the stored field count, not extensionFields, so fields after the curve are skipped:
    // with 3 fields, record 1's curve lies 12 bytes after record 0's.
    for (std::int32_t i = 0; i < count; ++i)
        records[(size_t) i].curve = (std::int32_t) juce::ByteOrder::littleEndianInt (
            bytes + extension + 4 + (std::uint64_t) i * (std::uint64_t) fields * 4);

    return records;
}

std::string problem (const LoopRecord& r, std::int64_t sampleFrames)
{
    // Relies on none and sustain being the lowest and highest mode numbers.
    if (r.mode < (std::int32_t) LoopMode::none || r.mode > (std::int32_t) LoopMode::sustain)
        return "unknown loop mode " + std::to_string (r.mode);

    if (r.end <= r.start)
        return "loop end " + std::to_string (r.end) + " is not after its start " + std::to_string (r.start);

    // As end is already known to be after start, these two tests bound the whole range. end is
    // exclusive and may equal the length: 0..1000 fits 1000 frames, 0..1001 does not.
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
    // From exclusive to inclusive end: a loop over 100..200 is written as 100 and 199.
    values.set ("Loop0End", juce::String (loop->end - 1));
    values.set ("Loop0Fraction", "0");
    // A play count of 0 means the loop repeats without end in a `smpl` chunk.
    values.set ("Loop0PlayCount", "0");
    return values;
}

juce::StringPairArray BinLoop::toManifestAttributes (const std::optional<BinLoop>& loop)
{
    juce::StringPairArray attributes;

    if (! loop)
        return attributes;

    if (loop->mode != LoopMode::continuous)
        attributes.set ("loop", modeName (loop->mode));

    if (loop->crossFadeFrames != 0)
        attributes.set ("crossfade", juce::String (loop->crossFadeFrames));

    // Tested apart from the cross-fade length, so a curve set on a loop without a cross-fade is
    // kept as well.
    if (loop->curve != CrossfadeCurve::automatic)
        attributes.set ("crossfadeCurve", curveName (loop->curve));

    return attributes;
}

} // namespace zp
