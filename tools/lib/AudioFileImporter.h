#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "samplebin/BinLoop.h"

#include <optional>

#include <vector>

namespace zp
{

/** What to do with a file of more than one channel: the container holds mono samples only. */
enum class ChannelChoice
{
    refuse,   ///< fail with a message that names the file and the options
    left,
    right,
    mix       ///< the average of all channels
};

/** Parses "left", "right", "mix" (or empty, meaning refuse); throws ToolError on anything else. */
ChannelChoice parseChannelChoice (const juce::String& text);

/** One audio file, decoded to mono, with the depth it will be stored at. */
struct ImportedAudio
{
    std::vector<float> frames;   ///< exact for integer sources of up to 24 bits: value / 2^(bits-1)
    int sampleRate = 0;
    int bitsPerSample = 0;       ///< 8, 16 or 24 (integer) or 32 (float)
    juce::int64 sourceBytes = 0; ///< size of the file read
    std::optional<zp::BinLoop> loop;   ///< the file's first loop, when it has one
};

/** Reads WAV, AIFF, FLAC and Ogg Vorbis files through JUCE's formats. */
class AudioFileImporter
{
public:
    AudioFileImporter();

    /** True for the extensions of the formats above. */
    bool isAudioFile (const juce::File& file) const;

    /** Decodes a file. The depth is the source's (8/16/24-bit integer kept, float and 32-bit
        integer stored as 32-bit float) unless `bitsOverride` is 8, 16, 24 or 32; the rate is the
        file's. Throws ToolError, naming the file, when it cannot be read or has several channels
        and `channels` is refuse. */
    ImportedAudio read (const juce::File& file, ChannelChoice channels, int bitsOverride = 0) const;

    /** The first loop of a reader's metadata, end exclusive. A WAV `smpl` loop (its end frame is
        the last one played) is continuous whatever its direction; an AIFF sustain loop, found
        through its two markers, is a sustain loop, and one of type "no looping" is none at all.
        Numbers beyond 32 bits or markers that are missing give nothing. */
    static std::optional<zp::BinLoop> loopOf (const juce::StringPairArray& metadata);

private:
    mutable juce::AudioFormatManager formats;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFileImporter)
};

} // namespace zp
