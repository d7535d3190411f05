/*
 * Collects entries, samples and loop records in memory and turns them into one container when
 * writeTo runs. The add calls append to three lists, so no position in the container is known
 * before then. computeOffsets first sums the sizes of everything ahead of the sample data to place
 * each sample, then writeTo emits those same pieces in that order. The sums in entryBytes,
 * getTotalSize and computeOffsets must therefore change together with writeTo, or the directory's
 * offsets no longer point at the data.
 */
#include "SampleBinWriter.h"

#include <cmath>
#include <cstring>
#include <limits>
namespace zp
{


namespace
{
    void writeInt (juce::OutputStream& out, std::int32_t v)
    {
        out.writeInt (v);   // little-endian
    }

    bool writeBytes (juce::OutputStream& out, const void* data, size_t size)
    {
        // An empty block counts as written without reaching the stream, so its data pointer may be
        // null.
        return size == 0 || out.write (data, size);
    }

    void writeName (juce::OutputStream& out, const std::string& name)
    {
        writeInt (out, (std::int32_t) name.size());
        writeBytes (out, name.data(), name.size());
    }

    // Scales to the signed range of the width and clips, because +1.0 has no integer of its own:
    // at 16 bits 1.0 gives 32768, clipped to 32767, while -1.0 gives exactly -32768. NaN and
    // infinities become 0.
    std::int32_t encodeInteger (float v, int bits) noexcept
    {
        const double scale = std::ldexp (1.0, bits - 1);
        const double lo = -scale, hi = scale - 1.0;
        const double x = std::isfinite (v) ? std::round ((double) v * scale) : 0.0;
        return (std::int32_t) juce::jlimit (lo, hi, x);
    }
}

void SampleBinWriter::addEntry (const std::string& name, const juce::MemoryBlock& payload)
{
    entries.push_back ({ name, payload });
}

void SampleBinWriter::addEntry (const std::string& name, const std::string& text)
{
    entries.push_back ({ name, juce::MemoryBlock (text.data(), text.size()) });
}

void SampleBinWriter::addSample (const std::string& name, int sampleRate, int bitsPerSample, const std::vector<float>& frames)
{
    jassert (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32);
    addRawSample (name, sampleRate, bitsPerSample, (int) frames.size(), encodeFrames (frames, bitsPerSample));
}

void SampleBinWriter::addRawSample (const std::string& name, int sampleRate, int bitsPerSample, int lengthInFrames,
                                    const juce::MemoryBlock& binBytes)
{
    Sample s { name, sampleRate, bitsPerSample, lengthInFrames, binBytes };
    samples.push_back (std::move (s));
}

void SampleBinWriter::addRecord (const std::string& name, int sampleRate, int bitsPerSample, int lengthInFrames,
                                 std::int32_t dataOffset)
{
    Sample s { name, sampleRate, bitsPerSample, lengthInFrames, {} };
    // Keeps this record out of the size sums and the data pass; only its directory entry is
    // written.
    s.explicitOffset = true;
    s.dataOffset = dataOffset;
    samples.push_back (std::move (s));
}

juce::MemoryBlock SampleBinWriter::encodeFrames (const std::vector<float>& frames, int bitsPerSample)
{
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return {};

    const size_t width = (size_t) bitsPerSample / 8;
    juce::MemoryBlock block (frames.size() * width);
    auto* d = static_cast<std::uint8_t*> (block.getData());

    for (const auto v : frames)
    {
        // The value sits in the top bits of the word, so one loop can emit the leading bytes for
        // every width. At 16 bits 0.5 becomes 0x4000, the word is 0x40000000 and the bytes are 40
        // 00. A 32-bit float goes in as its bit pattern, unscaled and unclipped.
        std::uint32_t word;

        if (bitsPerSample == 32)
            std::memcpy (&word, &v, sizeof (word));
        else
            word = (std::uint32_t) encodeInteger (v, bitsPerSample) << (32 - bitsPerSample);

        for (size_t b = 0; b < width; ++b)
            *d++ = (std::uint8_t) (word >> (24 - 8 * b));
    }

    return block;
}

juce::MemoryBlock SampleBinWriter::encodeEntry (const std::string& name, const juce::MemoryBlock& payload)
{
    juce::MemoryOutputStream out;
    writeName (out, name);
    writeInt (out, (std::int32_t) payload.getSize());
    writeBytes (out, payload.getData(), payload.getSize());
    return out.getMemoryBlock();
}

// The index counts samples from addSample, addRawSample and addRecord together, since all three
// append to the same list.
void SampleBinWriter::addLoop (int sampleIndex, const BinLoop& loop)
{
    loopRecords.push_back ({ sampleIndex, loop.start, loop.end, (std::int32_t) loop.mode, loop.crossFadeFrames,
                             (std::int32_t) loop.curve });
}

void SampleBinWriter::addLoopRecord (const LoopRecord& record)
{
    loopRecords.push_back (record);
}

juce::int64 SampleBinWriter::entryBytes() const
{
    juce::int64 size = 0;

    // The 8 covers the two 32-bit lengths, of name and payload: "knob.png" with 100 bytes takes 8
    // + 8 + 100 = 116.
    for (const auto& e : entries)
        size += 8 + (juce::int64) e.name.size() + (juce::int64) e.payload.getSize();

    if (! loopRecords.empty())
        size += 8 + (juce::int64) std::strlen (LoopEntry::name) + LoopEntry::encodedBytes (loopRecords);

    return size;
}

juce::int64 SampleBinWriter::getTotalSize() const
{
    juce::int64 size = entryBytes();

    // Directory header: name length, the seven letters of "samples" and the record count.
    size += 4 + 7 + 4;

    for (const auto& s : samples)
        size += 4 + (juce::int64) s.name.size() + 16 + (s.explicitOffset ? 0 : (juce::int64) s.data.getSize());

    return size;
}

// Data starts after the whole directory, so all records are summed before the first offset is
// known. Without entries or loops, samples "a" and "b" of 10 and 6 bytes give 15 + 2 * 21 = 57, so
// their offsets are 57 and 67.
bool SampleBinWriter::computeOffsets (std::vector<std::int32_t>& offsets) const
{
    juce::int64 position = entryBytes();

    position += 4 + 7 + 4;

    for (const auto& s : samples)
        position += 4 + (juce::int64) s.name.size() + 16;

    offsets.clear();

    for (const auto& s : samples)
    {
        if (s.explicitOffset)
        {
            offsets.push_back (s.dataOffset);
            continue;
        }

        if (position > std::numeric_limits<std::int32_t>::max())
            return false;

        offsets.push_back ((std::int32_t) position);
        position += (juce::int64) s.data.getSize();
    }

    return true;
}

bool SampleBinWriter::writeTo (juce::OutputStream& out) const
{
    std::vector<std::int32_t> offsets;

    // Done before the first byte goes out, so a layout that does not fit leaves the stream
    // untouched.
    if (! computeOffsets (offsets))
        return false;

    for (const auto& e : entries)
    {
        writeName (out, e.name);
        writeInt (out, (std::int32_t) e.payload.getSize());
        writeBytes (out, e.payload.getData(), e.payload.getSize());
    }

    // The reader stops at the directory, so the loops go before it.
    if (! loopRecords.empty())
    {
        const auto payload = LoopEntry::encode (loopRecords);
        writeName (out, LoopEntry::name);
        writeInt (out, (std::int32_t) payload.getSize());
        writeBytes (out, payload.getData(), payload.getSize());
    }

    writeName (out, "samples");
    writeInt (out, (std::int32_t) samples.size());

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];
        writeName (out, s.name);
        writeInt (out, s.sampleRate);
        writeInt (out, s.lengthInFrames);
        writeInt (out, s.bitsPerSample);
        writeInt (out, offsets[i]);
    }

    // Must follow the order and the skipping of computeOffsets, which assumed the data blocks lie
    // back to back.
    for (const auto& s : samples)
        if (! s.explicitOffset && ! writeBytes (out, s.data.getData(), s.data.getSize()))
            return false;

    out.flush();
    return true;
}

juce::MemoryBlock SampleBinWriter::toMemoryBlock() const
{
    juce::MemoryOutputStream out ((size_t) juce::jmax ((juce::int64) 0, getTotalSize()));

    if (! writeTo (out))
        return {};

    return out.getMemoryBlock();
}

bool SampleBinWriter::writeTo (const juce::File& file) const
{
    // A FileOutputStream on an existing file continues at its end, so the old file has to go
    // first.
    if (! file.deleteFile())
        return false;

    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    if (! writeTo (static_cast<juce::OutputStream&> (out)))
        return false;

    // The stream buffers its writes, so a failure on the last bytes shows in the status only after
    // a flush.
    out.flush();
    return out.getStatus().wasOk();
}

} // namespace zp
