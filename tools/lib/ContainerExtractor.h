#pragma once

#include <juce_core/juce_core.h>

namespace zp
{

/** Figures of one extraction. */
struct ExtractResult
{
    int numSamples = 0;
    int numPictures = 0;
    juce::StringArray skipped;   ///< samples that could not be read, with the reason
};

/** Writes a container back out as files: "setup.xml", the pictures as they were stored, every
    sample as a WAV file of its own depth and rate, and a "pack.xml" manifest that keeps the
    sample order and the exact names (also names that are no legal file names). Packing the
    folder again gives an equivalent container: the same directory, the same frames. */
class ContainerExtractor
{
public:
    /** Throws ToolError when the container cannot be read or the folder written. Refuses a
        folder that already holds files unless `overwrite`. */
    static ExtractResult extract (const juce::File& container, const juce::File& folder, bool overwrite, bool showProgress);
};

} // namespace zp
