#include "EngineRig.h"

#include "support/TempFolder.h"

#include "samplebin/SampleBinWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
/** Smooth but never repeating within a ring, so a frame from the wrong block shows. */
std::vector<float> signal (int numFrames)
{
    std::vector<float> frames ((size_t) numFrames);

    for (int i = 0; i < numFrames; ++i)
        frames[(size_t) i] = 0.4f * (float) std::sin (i * 0.0113) + 0.3f * (float) std::sin (i * 0.000731 + 0.2);

    return frames;
}

struct StreamingSettings
{
    int preload = 44100, load = 22050, loadAhead = 11025;
};

/** One sound playing one long 16-bit sample from a real container, streamed or held whole,
    with voices that queue their loads on a one-thread pool. */
struct StreamingRig
{
    StreamingRig (int numFrames, bool streaming, StreamingSettings s = {}, int numRings = 4, int numVoices = 4)
    {
        SampleBinWriter writer;
        writer.addEntry ("setup.xml", std::string ("<Instrument/>"));
        writer.addSample ("long", 44100, 16, signal (numFrames));
        const auto file = folder.getChildFile ("Streaming.bin");
        EXPECT_TRUE (writer.writeTo (file));

        rig.bin.open (file.getFullPathName().toStdString());
        rig.bin.readDirectory();
        rig.bin.setStreamingSettings (streaming, numRings, s.preload, s.load, s.loadAhead);
        rig.bin.loadSample (*rig.bin.findSample ("long"));
        rig.addSound (0, 127, 60, { EngineRig::layer ({ "long" }) });
        rig.threadPool = &pool;
        rig.build (numVoices);

        *rig.params.dfd = streaming;
        *rig.params.dfdPreloadFrames = s.preload;
        *rig.params.dfdLoadFrames = s.load;
        *rig.params.dfdLoadAtFramesLeft = s.loadAhead;
    }

    ~StreamingRig() { drain(); }

    /** Lets every queued load finish: a loader that always keeps up. */
    void drain() { pool.removeAllJobs (false, -1); while (pool.getNumJobs() > 0) std::this_thread::yield(); }

    void waitForLoads()
    {
        while (pool.getNumJobs() > 0)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    const LayerState& layer (int voice = 0) { return rig.voice (voice).getLayerStates().at (0); }

    /** Plays a note for numSamples in blocks. With betweenBlocks the loads queued by a block
        run after it and complete before the next one starts; `check` runs before every block. */
    template <typename Check>
    std::vector<float> play (int key, int numSamples, int blockSize, bool betweenBlocks, Check&& check)
    {
        std::vector<float> out;
        rig.sampler.noteOn (1, key, 1.0f);

        for (int done = 0; done < numSamples; done += blockSize)
        {
            juce::WaitableEvent renderDone;

            if (betweenBlocks)
            {
                waitForLoads();

                // Loads queued by this render run only after it: a loader that is never early.
                pool.addJob (std::function<juce::ThreadPoolJob::JobStatus()> ([&renderDone] {
                    renderDone.wait();
                    return juce::ThreadPoolJob::jobHasFinished;
                }));
            }

            check();
            const auto block = rig.render (blockSize);
            renderDone.signal();

            if (betweenBlocks)
                waitForLoads();
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        return out;
    }

    std::vector<float> play (int key, int numSamples, int blockSize, bool betweenBlocks)
    {
        return play (key, numSamples, blockSize, betweenBlocks, [] {});
    }

    TempFolder folder;
    EngineRig rig;
    juce::ThreadPool pool { 1 };
};
} // namespace

TEST (Streaming, BlocksAreRequestedWithinLoadAheadOfTheirHalf)
{
    StreamingRig s (200000, true);
    ASSERT_TRUE (s.rig.bin.findSample ("long")->streamed);

    std::vector<int> requestedAt;
    s.rig.sampler.noteOn (1, 60, 1.0f);

    for (int i = 0; i < 80000; ++i)
    {
        const auto before = s.rig.bin.getLoadsQueued();
        const auto position = (int) s.layer().wholeFrame();
        s.rig.render (1);

        if (s.rig.bin.getLoadsQueued() != before)
            requestedAt.push_back (position);
    }

    // Block 0 (half 0) once past P - A, block 1 (half 1) past P + L - A, block 2 (half 0) past
    // P + 2L - A.
    EXPECT_EQ (requestedAt, (std::vector<int> { 33076, 55126, 77176 }));
}

TEST (Streaming, ANoteStartingLateAsksForItsBlockAtOnce)
{
    // Past P - A the preloaded part's successor; past P the block the note starts in.
    for (const auto& [offsetSeconds, block] : { std::pair { 0.8f, 0 }, { 1.6f, 1 } })
    {
        StreamingRig s (300000, true);
        *s.rig.params.offsetT = offsetSeconds;
        s.rig.sampler.noteOn (1, 60, 1.0f);
        EXPECT_EQ (s.rig.bin.getLoadsQueued(), 1u);
        s.waitForLoads();
        EXPECT_EQ (s.layer().ringBuffer->halfBlock[(size_t) (block & 1)].load(), block);
    }
}

TEST (Streaming, TwoVoicesOnOneSampleTakeTwoRings)
{
    StreamingRig s (200000, true);
    s.rig.sampler.noteOn (1, 60, 1.0f);
    s.rig.sampler.noteOn (1, 62, 1.0f);
    const auto voices = s.rig.activeVoices();
    ASSERT_EQ (voices.size(), 2u);
    const auto* a = voices[0]->getLayerStates().at (0).ringBuffer;
    const auto* b = voices[1]->getLayerStates().at (0).ringBuffer;
    EXPECT_NE (a, nullptr);
    EXPECT_NE (b, nullptr);
    EXPECT_NE (a, b);
}

TEST (Streaming, OnlySamplesLongerThanPreloadAndTwoLoadsAreStreamed)
{
    for (const auto& [frames, streamed] : { std::pair { 88200, false }, { 88201, true } })
    {
        StreamingRig s (frames, true);
        EXPECT_EQ (s.rig.bin.findSample ("long")->streamed, streamed) << frames;
    }
}

TEST (Streaming, StreamedAndWholeRenderTheSame)
{
    constexpr int length = 150000;

    // Offline the voice fetches what has not arrived; in real time with a loader that keeps up
    // nothing is late. Either way the output is the whole sample's, bit for bit.
    for (const auto key : { 60, 72, 53 })
    {
        StreamingRig whole (length, false);
        const auto expected = whole.play (key, 200000, 512, false);

        for (const auto offline : { true, false })
        {
            StreamingRig streamed (length, true);
            ASSERT_TRUE (streamed.rig.bin.findSample ("long")->streamed);
            streamed.rig.bin.setOfflineRendering (offline);
            const auto out = streamed.play (key, 200000, 512, ! offline);

            ASSERT_EQ (out.size(), expected.size());
            EXPECT_EQ (out, expected) << "key " << key << (offline ? " offline" : " real time");
            EXPECT_EQ (streamed.rig.bin.getLateLoads(), 0u) << key;
            EXPECT_GT (streamed.rig.bin.getLoadsQueued(), 0u);
        }
    }
}

TEST (Streaming, FastBlocksSkipNoHalfAndCountLateness)
{
    // One block moves 1,024 frames (+12, 512) or 16,384 (+24, 4,096) through 1,024-frame halves.
    for (const auto& [key, blockSize] : { std::pair { 72, 512 }, { 84, 4096 } })
    {
        StreamingRig s (120000, true, { 1024, 1024, 512 });
        ASSERT_TRUE (s.rig.bin.findSample ("long")->streamed);

        // Off the block grid, so that renders straddle ring blocks.
        *s.rig.params.offsetT = 0.01f;

        auto checked = 0;
        auto previousBlock = -1;
        s.play (key, 40000, blockSize, true, [&] {
            if (s.rig.activeVoices().empty())
                return;

            const auto& l = s.layer();
            const auto f = (int) l.wholeFrame();

            if (f < l.framesInMemory || f >= l.length)
                return;

            const auto block = (f - l.framesInMemory) / l.ringHalf;
            const auto holds = [&] (int b) { return l.ringBuffer->halfBlock[(size_t) (b & 1)].load() == b; };

            // Loads keep up with the position: the block after the one the last render started
            // in arrived, however far that render moved.
            if (previousBlock >= 0 && previousBlock + 1 < block)
            {
                EXPECT_TRUE (holds (previousBlock + 1) || holds (block)) << key << " at " << f;
            }

            // Where a render moves less than a ring, every render starts on loaded frames.
            if (blockSize == 512)
            {
                EXPECT_TRUE (holds (block)) << key << " at " << f;
            }

            previousBlock = block;
            ++checked;
        });

        EXPECT_GT (checked, 5) << key;
        EXPECT_GT (s.rig.bin.getLateLoads(), 0u) << key;
    }
}

TEST (StreamingConcurrent, StoppingNotesAndSwitchingPatchesWhileLoadsRun)
{
    StreamingRig s (200000, true, { 1024, 1024, 512 }, 3);

    for (int round = 0; round < 40; ++round)
    {
        for (const auto key : { 60, 72, 84, 67 })
            s.rig.sampler.noteOn (1, key, 1.0f);

        for (int i = 0; i < 6; ++i)
            s.rig.render (2048);

        // Rings go back while their loads may be queued or running; new notes take rings at once.
        s.rig.sampler.stopAllVoices();
        s.rig.sampler.noteOn (1, 61, 1.0f);
        s.rig.render (2048);

        if (round % 4 == 3)
        {
            // Activation: stop, wait for the loader, then drop the readers it reads through.
            {
                const juce::ScopedLock sl (s.rig.sampler.getLock());
                s.rig.sampler.stopAllVoices();
            }
            s.pool.removeAllJobs (false, -1);
            s.rig.bin.unloadSamples();
            s.rig.bin.setStreamingSettings (true, 3, 1024, 1024, 512);
            s.rig.bin.loadSample (*s.rig.bin.findSample ("long"));
            s.rig.build (4);
        }
    }

    s.drain();
    EXPECT_EQ (s.rig.bin.getPoolSize(), 3);
}
