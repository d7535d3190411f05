#pragma once

#include "ImportModel.h"
#include "SfzParser.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zp
{

/** Reads an SFZ instrument: the text through SfzParser, then each region's opcodes into the
    import model and its sample file (WAV, AIFF, FLAC, Ogg) through JUCE's readers. The whole
    file becomes one preset named after it.

    Paths, in #include and sample= (after default_path), are taken relative to the folder of the
    .sfz file and must stay inside it: an absolute path or one that climbs out with ".." is
    refused with a warning, as is a missing file; the region is then left out. Opcodes that are
    not read are reported by name, never fatal. A stereo file gives two samples ("name L",
    "name R") and each region on it two regions sent to the left and the right. */
class SfzReader
{
public:
    static import::Instrument read (const juce::File& sfzFile);

    /** The model of parsed regions whose samples are already known by path: the mapping of the
        opcodes without any file access, for tests and the fuzz target. `sampleFor` gives the
        index of the samples (one, or two for stereo) of a path, or an empty list with a message. */
    using SampleSource = std::function<std::vector<int> (const std::string& path, std::string& error)>;
    static void addRegions (const SfzParser::Result& parsed, import::Instrument& instrument, import::Preset& preset,
                            const SampleSource& sampleFor);

    /** The path of a sample or include inside `folder`, or an invalid File with a message when it
        leaves the folder or is absolute. Backslashes count as separators. */
    static juce::File resolveInside (const juce::File& folder, const std::string& path, std::string& error);
};

} // namespace zp
