#pragma once

#include "MemoryMappedBinReader.h"
#include "SampleEntry.h"
#include "SampleFrames.h"
#include "BinLoop.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zp
{
/** How the container loads a sample that streams: the frames it keeps in memory from the start,
    and the frames one load brings in (which decide, with the length, whether it streams). */
struct StreamedLoading
{
    int preloadFrames = 0;
    int loadFrames = 0;
};
} // namespace zp

/** The open sample container: its configuration text, pictures and sample directory. The pool
    of streaming ring buffers and the streaming settings are the engine's (zp::StreamingRuntime).

    The file is untrusted input: every length, count and offset read from it is checked against
    what the file can hold before anything is allocated or read.
*/
class SampleBin
{
public:
    SampleBin();
    ~SampleBin();

    /** Opens the container at an absolute path; false when the path is empty or cannot be read. */
    bool open (const std::string& path);

    /** Reads the entry sequence once; sets the ready state when a "samples" entry was read. */
    void readDirectory();

    bool isReady() const noexcept { return ready; }

    const std::string& getConfigurationText() const noexcept { return configurationText; }

    /** Replaces the configuration text with a loose file's text (UTF-16 with a byte-order mark,
        otherwise UTF-8); false when the file cannot be read or is empty. */
    bool loadConfigurationFromFile (const std::string& path);

    /** Replaces the background picture with a loose file's picture; false unless the path names
        an existing file. */
    bool loadBackgroundFromFile (const std::string& path);

    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

    /** The named picture (key: the entry name up to its first ".png"), or null. A picture that
        did not decode is there as a null image. */
    juce::Image* findImage (const std::string& name);

    /** The first sample of the directory with exactly this name, or null. */
    SampleEntry* findSample (const std::string& name);

    /** The loop the container stores for the sample at this directory index, or nothing: none
        stored, an index out of range, or a stored loop that lies outside its sample, ends at or
        before its start, has an unknown mode or a negative cross-fade (such a loop is dropped).
        When several records name one sample the first playable one counts. */
    std::optional<zp::BinLoop> getLoop (int sampleIndex) const noexcept;

    /** The "loops" entry's records exactly as stored, playable or not (for the verifier). */
    const std::vector<zp::LoopRecord>& getLoopRecords() const noexcept { return loopRecords; }

    /** Loads the sample's frames, whole or (when streamed) only the preloaded start. A sample is
        streamed only when the whole of its data lies in the file and can be mapped; an entry that
        cannot be decoded loads as lengthInFrames zeros. Loading a loaded entry does nothing, except
        that one loaded streamed is loaded again whole when streaming is not allowed. */
    void loadSample (SampleEntry& entry, bool mayStream = true);

    /** Frees every sample's frames and reader. */
    void unloadSamples();

    /** The sizes samples loaded from here on stream with (those long enough: streamsWith), or
        none, which loads every sample whole. The engine's streaming settings set it
        (zp::StreamingRuntime). */
    void setStreamedLoading (std::optional<zp::StreamedLoading> sizes) noexcept { streamedLoading = sizes; }

    /** The widest stored depth among the samples that can be decoded (the rings' depth). */
    zp::SampleFrames::Format widestStoredFormat() const noexcept;

    const std::vector<SampleEntry>& getSamples() const noexcept { return samples; }
    std::vector<SampleEntry>& getSamples() noexcept { return samples; }
    const std::map<std::string, juce::Image>& getImages() const noexcept { return images; }
    const std::string& getPath() const noexcept { return path; }
    const juce::File& getFile() const noexcept { return file; }

    /** Whether a sample of this length streams under these sizes: it must outlast its preload
        and two loads, else holding it whole costs little more than its ring would. */
    static bool streamsWith (std::int64_t lengthInFrames, int preloadFrames, int loadFrames) noexcept
    {
        return preloadFrames > 0 && lengthInFrames > (std::int64_t) preloadFrames + 2 * (std::int64_t) loadFrames;
    }

    /** A loose configuration file larger than this is not read. */
    static constexpr juce::int64 maxConfigurationFileBytes = (juce::int64) 64 * 1024 * 1024;

private:
    void readSampleDirectory (juce::int64 totalLength);
    void resolveLoops();

    std::string configurationText;
    juce::Image backgroundImage;
    std::map<std::string, juce::Image> images;
    std::string path;
    std::vector<SampleEntry> samples;
    std::vector<zp::LoopRecord> loopRecords;
    std::vector<std::optional<zp::BinLoop>> loops;
    bool ready = false;
    std::unique_ptr<juce::FileInputStream> stream;
    juce::File file;
    std::optional<zp::StreamedLoading> streamedLoading;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleBin)
};
