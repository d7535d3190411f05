/*
 * Turns one audio file into mono float frames plus the rate, depth and loop to store with them.
 * read() works in stages: it checks the arguments, opens the file, checks channel count, rate and
 * length, fills in the result's figures and only then decodes in chunks, so a file that fails a
 * check costs no decoding. storedDepth() picks the depth and loopOf() finds the loop in the
 * reader's metadata. Unusable input raises ToolError, whereas an unusable loop is left out without
 * an error.
 */
#include "AudioFileImporter.h"

#include "ToolError.h"

#include <cmath>
#include <cstring>
#include <limits>

// The match is exact and case-sensitive: "Left" throws rather than choosing a channel.
ChannelChoice parseChannelChoice (const juce::String& text)
{
    if (text.isEmpty())   return ChannelChoice::refuse;
    if (text == "left")   return ChannelChoice::left;
    if (text == "right")  return ChannelChoice::right;
    if (text == "mix")    return ChannelChoice::mix;

    throw ToolError ("unknown channel choice \"" + text + "\": use left, right or mix");
}

AudioFileImporter::AudioFileImporter()
{
    // createReaderFor() can only match registered formats, so this has to come before any read().
    formats.registerBasicFormats();
}

// Goes by the extension alone and does not open the file; lower-casing lets "KICK.WAV" pass.
bool AudioFileImporter::isAudioFile (const juce::File& file) const
{
    const auto ext = file.getFileExtension().toLowerCase();
    return ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".flac" || ext == ".ogg";
}

namespace
{
// Integer depths of up to 24 bits are rounded up to whole bytes: 12 becomes 16 and 20 becomes 24.
// An override wins outright; read() has already limited it to 8, 16, 24 or 32.
int storedDepth (const juce::AudioFormatReader& reader, int bitsOverride)
{
    if (bitsOverride != 0)
        return bitsOverride;

    if (reader.usesFloatingPointData || reader.bitsPerSample > 24)
        return 32;

    if (reader.bitsPerSample <= 8)  return 8;
    if (reader.bitsPerSample <= 16) return 16;
    return 24;
}

/** A metadata number that must be a whole 32-bit frame position. */
std::optional<std::int32_t> frameValue (const juce::StringPairArray& metadata, const juce::String& key)
{
    if (! metadata.containsKey (key))
        return std::nullopt;

    const auto text = metadata[key].trim();

    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    const auto v = text.getLargeIntValue();

    // The largest value, 2147483647, has ten digits. Longer text is refused by its length because
    // its parsed value may have wrapped around; "4294967296" has ten digits too and fails on the
    // range.
    if (v < 0 || v > std::numeric_limits<std::int32_t>::max() || text.length() > 10)
        return std::nullopt;

    return (std::int32_t) v;
}
} // namespace

std::optional<zp::BinLoop> AudioFileImporter::loopOf (const juce::StringPairArray& metadata)
{
    if (metadata.containsKey ("Loop0StartIdentifier"))
    {
        // AIFF: the sustain loop names two markers, which lie between frames.
        if (metadata["Loop0Type"].getIntValue() == 0)
            return std::nullopt;

        // Finds a marker by its identifier, not its position. The first match decides, and the
        // clamp bounds the search whatever count the metadata claims.
        const auto markerOffset = [&metadata] (const juce::String& identifier) -> std::optional<std::int32_t>
        {
            const auto numMarkers = juce::jlimit (0, 65535, metadata["NumCuePoints"].getIntValue());

            for (int i = 0; i < numMarkers; ++i)
                if (metadata["Cue" + juce::String (i) + "Identifier"] == identifier)
                    return frameValue (metadata, "Cue" + juce::String (i) + "Offset");

            return std::nullopt;
        };

        const auto start = markerOffset (metadata["Loop0StartIdentifier"]);
        const auto end = markerOffset (metadata["Loop0EndIdentifier"]);

        if (! start || ! end)
            return std::nullopt;

        return zp::BinLoop { *start, *end, zp::LoopMode::sustain, 0 };
    }

    if (metadata["NumSampleLoops"].getIntValue() <= 0)
        return std::nullopt;

    const auto start = frameValue (metadata, "Loop0Start");
    const auto last = frameValue (metadata, "Loop0End");

    if (! start || ! last || *last == std::numeric_limits<std::int32_t>::max())
        return std::nullopt;

    // A WAV loop from 100 to last frame 199 becomes 100..200, which is 100 frames; the test above
    // keeps the + 1 from overflowing. Neither branch compares the loop with the file's length:
    // ContainerPacker passes it to LoopEntry::problem() together with the frame count.
    return zp::BinLoop { *start, *last + 1, zp::LoopMode::continuous, 0 };
}

ImportedAudio AudioFileImporter::read (const juce::File& file, ChannelChoice channels, int bitsOverride) const
{
    const auto path = file.getFullPathName();

    if (bitsOverride != 0 && bitsOverride != 8 && bitsOverride != 16 && bitsOverride != 24 && bitsOverride != 32)
        throw ToolError ("unsupported depth " + juce::String (bitsOverride) + ": use 8, 16, 24 or 32");

    if (! file.existsAsFile())
        throw ToolError (path + ": no such file");

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw ToolError (path + ": not a readable WAV, AIFF, FLAC or Ogg Vorbis file");

    const auto numChannels = (int) reader->numChannels;

    if (numChannels <= 0 || numChannels > 64)
        throw ToolError (path + ": has " + juce::String (numChannels) + " channels");

    if (numChannels > 1 && channels == ChannelChoice::refuse)
        throw ToolError (path + ": has " + juce::String (numChannels)
                         + " channels, but the container holds mono samples; choose one with "
                           "--channel=left, --channel=right or --channel=mix");

    const auto rate = reader->sampleRate;

    // The range test is negated so that NaN fails as well. The rate is stored as an int, hence
    // 44100.5 is refused.
    if (! (rate >= 1.0 && rate <= 1.0e6) || std::abs (rate - std::round (rate)) > 1.0e-6)
        throw ToolError (path + ": unsupported sample rate " + juce::String (rate));

    const auto bits = storedDepth (*reader, bitsOverride);
    const auto length = reader->lengthInSamples;

    // Offsets in the container are signed 32-bit byte positions: no sample can come near that.
    if (length < 0 || length * (bits / 8) > (juce::int64) std::numeric_limits<std::int32_t>::max() / 2)
        throw ToolError (path + ": too long for the container (" + juce::String (length) + " frames)");

    ImportedAudio result;
    result.sampleRate = (int) std::round (rate);
    // An override changes only this figure; the frames below are decoded the same way with or
    // without it.
    result.bitsPerSample = bits;
    result.sourceBytes = file.getSize();
    result.frames.resize ((size_t) length);
    result.loop = loopOf (reader->metadataValues);

    constexpr int chunk = 32768;
    juce::HeapBlock<int> scratch ((size_t) chunk * (size_t) numChannels, true);
    std::vector<int*> dest ((size_t) numChannels);

    for (int c = 0; c < numChannels; ++c)
        dest[(size_t) c] = scratch.get() + (size_t) c * chunk;

    // "right" means the last channel: index 1 in stereo, index 5 in a six-channel file. A mono
    // file gives index 0 for every choice.
    const auto useChannel = channels == ChannelChoice::right ? numChannels - 1 : 0;
    const auto isFloat = reader->usesFloatingPointData;
    // JUCE delivers integers left-justified in 32 bits: value / 2^31 is exact for up to 24 bits.
    constexpr double intScale = 1.0 / 2147483648.0;

    auto sampleAt = [&] (int c, int i) -> double
    {
        // For float sources JUCE leaves the float's bit pattern in the int buffer, so it is copied
        // out, not converted. Integers are scaled: a 16-bit 16384 arrives as 1073741824 and gives
        // 0.5.
        const auto word = dest[(size_t) c][i];
        if (! isFloat)
            return word * intScale;

        float f;
        std::memcpy (&f, &word, sizeof (f));
        return (double) f;
    };

    for (juce::int64 pos = 0; pos < length; pos += chunk)
    {
        const auto n = (int) juce::jmin ((juce::int64) chunk, length - pos);

        if (! reader->read (dest.data(), numChannels, pos, n, true))
            throw ToolError (path + ": read error at frame " + juce::String (pos));

        for (int i = 0; i < n; ++i)
        {
            double v = 0.0;

            if (numChannels == 1 || channels != ChannelChoice::mix)
            {
                v = sampleAt (useChannel, i);
            }
            else
            {
                for (int c = 0; c < numChannels; ++c)
                    v += sampleAt (c, i);

                // Dividing the sum keeps a mix of full-scale channels within full scale: 1.0 and
                // 0.5 give 0.75.
                v /= numChannels;
            }

            result.frames[(size_t) (pos + i)] = (float) v;
        }
    }

    return result;
}
