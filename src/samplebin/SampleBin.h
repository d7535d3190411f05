#pragma once

#include "DfdRingBuffer.h"
#include "MemoryMappedBinReader.h"
#include "SampleEntry.h"
#include "BinLoop.h"

#include "engine/StreamingLimits.h"
#include "engine/StreamingPlan.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** The open sample container: its configuration text, pictures, sample directory and the pool
    of streaming ring buffers.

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

    /** Applies a patch's streaming settings and sizes the ring pool for them: rings of two loads,
        or as long as the plan asks for (zp::StreamingPlan). With streaming on, the ring count is
        limited to maxRingBuffersPerCall and the three frame counts to the ranges of their host
        parameters, so a hostile configuration cannot allocate gigabytes. Free rings at least as
        large as the new ones are reused and only the shortfall is allocated; free rings too small
        (with no load in flight) are dropped, so activating patches again and again does not grow
        the pool. Call only while no load is queued. */
    void setStreamingSettings (bool enabled, int numRingBuffers, int preloadFrames, int loadFrames, int loadAtFramesLeft,
                               const zp::StreamingPlan& plan = {});

    /** A free ring, marked held (its generation moves on, its marks are cleared); null when none
        is free. The first free one in pool order with no load in flight, else the first free one
        whose stale loads are still on their way (they no longer reach the new holder). Audio
        thread. */
    DfdRingBuffer* acquireRingBuffer() noexcept;

    /** Returns a ring to the pool: its generation moves on and it holds no segment. Audio thread. */
    void releaseRingBuffer (DfdRingBuffer& ring) noexcept;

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

    bool isStreamingEnabled() const noexcept { return streamingEnabled; }
    int getPreloadFrames() const noexcept { return preloadFrames; }
    int getLoadFrames() const noexcept { return loadFrames; }
    int getNumRingBuffers() const noexcept { return numRingBuffers; }
    int getLoadAtFramesLeft() const noexcept { return loadAtFramesLeft; }

    /** What the rings were sized for (no plan while streaming is off), and their length. */
    const zp::StreamingPlan& getPlan() const noexcept { return plan; }
    int getRingFrames() const noexcept { return ringFrames; }
    int getPoolSize() const noexcept { return (int) ringBuffers.size(); }

    /** Tells the voices that blocks are rendered faster than real time (an offline host render
        or a tool): a streamed frame whose load is not done is then read from the mapping on the
        spot, so the output is exact. In real time a voice never touches the file. */
    void setOfflineRendering (bool offline) noexcept { offlineRendering.store (offline, std::memory_order_relaxed); }
    bool isOfflineRendering() const noexcept { return offlineRendering.load (std::memory_order_relaxed); }

    /** Ring blocks a voice needed before their load had completed (each counted once per layer):
        it played silence for a frame of theirs that it weighed into its output. Read by tests,
        benchmarks and the editor's status line. */
    std::uint64_t getLateLoads() const noexcept { return lateLoads.load (std::memory_order_relaxed); }

    /** Loads the voices have queued so far. */
    std::uint64_t getLoadsQueued() const noexcept { return loadsQueued.load (std::memory_order_relaxed); }

    /** Counters the voices update from the audio thread. */
    std::atomic<std::uint64_t> lateLoads { 0 }, loadsQueued { 0 };

    /** Bounds applied by setStreamingSettings. */
    static constexpr int maxRingBuffersPerCall = zp::StreamingLimits::numRingBuffers.max;

    /** A loose configuration file larger than this is not read. */
    static constexpr juce::int64 maxConfigurationFileBytes = (juce::int64) 64 * 1024 * 1024;

private:
    void readSampleDirectory (juce::int64 totalLength);
    void resolveLoops();
    static DfdRingBuffer* hold (DfdRingBuffer&) noexcept;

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
    std::vector<std::unique_ptr<DfdRingBuffer>> ringBuffers;
    bool streamingEnabled = false;
    int preloadFrames = -1;
    int loadFrames = 0;
    int numRingBuffers = 0;
    int loadAtFramesLeft = 0;
    zp::StreamingPlan plan;
    int ringFrames = 0;
    std::atomic<bool> offlineRendering { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleBin)
};
