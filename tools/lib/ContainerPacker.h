#pragma once

#include "PackPlan.h"

namespace zp
{

/** Figures of one packing run. */
struct PackResult
{
    int numSamples = 0;
    int numPictures = 0;
    juce::int64 sourceBytes = 0;      ///< bytes of the audio files read
    juce::int64 audioBytes = 0;       ///< bytes of BIN audio written
    juce::int64 containerBytes = 0;
    double seconds = 0.0;             ///< wall time, reading to writing

    double megabytesOfAudioPerSecond() const noexcept
    {
        return seconds > 0.0 ? (double) audioBytes / 1.0e6 / seconds : 0.0;
    }
};

/** Executes a pack plan: decodes the audio through JUCE's formats and writes the container
    through the project's one writer (SampleBinWriter). */
class ContainerPacker
{
public:
    /** Writes the container; throws ToolError naming the file at fault. The output is written
        only when everything was read. Warnings (a configuration that does not parse, a picture
        that does not decode) go to `warnings`. A progress bar goes to standard error when asked. */
    static PackResult pack (const PackPlan& plan, const juce::File& output,
                            bool showProgress, juce::StringArray& warnings);
};

} // namespace zp
