#include "StreamingRig.h"

#include "samplebin/MemoryMappedBinReader.h"
#include "samplebin/SampleBinWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>

using namespace streamingTest;

namespace
{
/** The container's mapped reader, except that its first read stops until it is let go: a loader
    stalled in the middle of a block, past every check it makes before writing. */
struct StallingReader final : MemoryMappedBinReader
{
    StallingReader (const juce::File& file, const SampleEntry& entry)
        : MemoryMappedBinReader (file, *entry.reader, entry)
    {
    }

    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64 start, int num) override
    {
        stallOnce();
        return MemoryMappedBinReader::readSamples (dest, numDest, startOffset, start, num);
    }

    bool readStored (void* dest, juce::int64 start, int num) noexcept override
    {
        stallOnce();
        return MemoryMappedBinReader::readStored (dest, start, num);
    }

    void stallOnce()
    {
        if (! stalled.exchange (true))
        {
            reading.signal();
            proceed.wait();
        }
    }

    std::atomic<bool> stalled { false };
    juce::WaitableEvent reading, proceed;
};

/** Signals an event when it goes, so a loader waiting on it is free before the rig waits for it. */
struct LetGo
{
    juce::WaitableEvent& event;
    ~LetGo() { event.signal(); }
};

/** Puts a reader that stalls in its first read under the rig's streamed sample "long". */
StallingReader& stallFirstRead (StreamingRig& s)
{
    auto& entry = *s.rig.bin.findSample ("long");
    auto stalling = std::make_unique<StallingReader> (s.file(), entry);
    EXPECT_TRUE (stalling->mapEntireFile());
    auto& stall = *stalling;
    entry.reader = std::move (stalling);
    return stall;
}
} // namespace

TEST (Streaming, BlocksAreRequestedWithinLoadAheadOfTheirHalf)
{
    StreamingRig s (200000, true);
    ASSERT_TRUE (s.rig.bin.findSample ("long")->streamed);

    std::vector<int> requestedAt;
    s.rig.sampler.noteOn (1, 60, 1.0f);

    for (int i = 0; i < 80000; ++i)
    {
        const auto before = s.rig.streaming.getLoadsQueued();
        const auto position = (int) s.layer().wholeFrame();
        s.rig.render (1);

        if (s.rig.streaming.getLoadsQueued() != before)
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
        EXPECT_EQ (s.rig.streaming.getLoadsQueued(), 1u);
        s.waitForLoads();
        EXPECT_TRUE (s.layer().halfHolds (block & 1, block));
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
            streamed.rig.streaming.setOfflineRendering (offline);
            const auto out = streamed.play (key, 200000, 512, ! offline);

            ASSERT_EQ (out.size(), expected.size());
            EXPECT_EQ (out, expected) << "key " << key << (offline ? " offline" : " real time");
            EXPECT_EQ (streamed.rig.streaming.getLateLoads(), 0u) << key;
            EXPECT_GT (streamed.rig.streaming.getLoadsQueued(), 0u);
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

            const auto block = (f - l.framesInMemory) / l.segmentFrames;
            const auto holds = [&] (int b) { return l.halfHolds (b & 1, b); };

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
        EXPECT_GT (s.rig.streaming.getLateLoads(), 0u) << key;
    }
}

TEST (Streaming, ANoteThatStealsAVoiceMidLoadGetsItsRingAndPlaysAtOnce)
{
    // One voice, one ring, and a loader with a backlog: the first note's load is still queued
    // when the second note steals the voice. The second note takes the ring at once, its
    // preloaded start plays from memory straight away, and the stale load (of another sample)
    // never reaches it.
    constexpr int length = 150000;
    StreamingRig whole (length, false, {}, 1, 1, true);
    const auto expected = whole.play (72, 120000, 512, false);

    StreamingRig s (length, true, {}, 1, 1, true);
    ASSERT_TRUE (s.rig.bin.findSample ("other")->streamed);

    s.loader.suspend();

    // Starting 0.8 s in, the first note asks for its first ring block at once.
    *s.rig.params.offsetT = 0.8f;
    s.rig.sampler.noteOn (1, 60, 1.0f);
    ASSERT_EQ (s.rig.streaming.getLoadsQueued(), 1u);
    auto* ring = s.layer().ringBuffer;
    ASSERT_NE (ring, nullptr);
    ASSERT_EQ (ring->getLoadsInFlight(), 1);

    *s.rig.params.offsetT = 0.0f;
    s.rig.sampler.noteOn (1, 72, 1.0f);
    ASSERT_EQ (s.rig.activeVoices().size(), 1u);
    ASSERT_EQ (s.layer().sample->name, "other");
    EXPECT_EQ (s.layer().ringBuffer, ring) << "the stolen voice's ring serves the new note";

    // The loader is still stuck: the preloaded start plays anyway.
    std::vector<float> out;
    for (int i = 0; i < 8; ++i)
    {
        const auto block = s.rig.render (512);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
    }

    s.loader.resume();
    const auto rest = s.playOn (120000 - 4096, 512, true, [] {});
    out.insert (out.end(), rest.begin(), rest.end());

    ASSERT_EQ (out.size(), expected.size());
    EXPECT_EQ (out, expected);
    EXPECT_EQ (s.rig.streaming.getLateLoads(), 0u);
}

TEST (Streaming, AStaleLoadThatFinishesAfterItsRingChangedHandsIsNotTheNewNotes)
{
    // The first note's load is in the middle of reading when a second note steals the voice and
    // takes the ring. That load then finishes, writing the first sample's frames into the half
    // the second note needs at once. The second note does not take them for its own block: it
    // plays silence (a late block) until its own load has arrived, then its own frames.
    constexpr int length = 150000;
    StreamingRig whole (length, false, {}, 1, 1, true);
    *whole.rig.params.offsetT = 1.0f;
    const auto expected = whole.play (72, 20480, 512, false);

    StreamingRig s (length, true, {}, 1, 1, true);
    ASSERT_TRUE (s.rig.bin.findSample ("long")->streamed);
    auto& stall = stallFirstRead (s);
    const LetGo letStallGo { stall.proceed };

    *s.rig.params.offsetT = 0.8f;
    s.rig.sampler.noteOn (1, 60, 1.0f);
    ASSERT_TRUE (stall.reading.wait (10000));
    auto* ring = s.layer().ringBuffer;

    // The second note's own load waits behind a loader that is behind.
    s.loader.suspend();

    // It starts at frame P, the first frame of ring block 0.
    *s.rig.params.offsetT = 1.0f;
    s.rig.sampler.noteOn (1, 72, 1.0f);
    ASSERT_EQ (s.layer().ringBuffer, ring);
    ASSERT_EQ (ring->getLoadsInFlight(), 2);

    stall.proceed.signal();
    for (int i = 0; i < 10000 && ring->getLoadsInFlight() > 1; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_EQ (ring->getLoadsInFlight(), 1) << "the stale load has finished";

    EXPECT_FALSE (s.layer().halfHolds (0, 0));
    auto out = s.playOn (512, 512, false, [] {});
    EXPECT_EQ (out, std::vector<float> (512, 0.0f)) << "its block has not arrived";

    s.loader.resume();
    s.waitForLoads();
    const auto rest = s.playOn (20480 - 512, 512, true, [] {});
    out.insert (out.end(), rest.begin(), rest.end());
    ASSERT_EQ (out.size(), expected.size());
    EXPECT_TRUE (std::equal (out.begin() + 512, out.end(), expected.begin() + 512)) << "its own frames from then on";
    EXPECT_EQ (s.rig.streaming.getLateLoads(), 1u);
}

namespace
{
/** A ring of a rig's pool held directly, and requests for blocks of the rig's sample into it. */
struct QueueFixture
{
    explicit QueueFixture (int capacity) : loader (capacity)
    {
        ring = s.rig.streaming.acquireRingBuffer();
        holder = ring->getGeneration();
    }

    ~QueueFixture() { loader.resume(); loader.waitUntilIdle(); }

    SampleLoader::Request request (int block, int half)
    {
        SampleLoader::Request r;
        r.sample = s.rig.bin.findSample ("long");
        r.ring = ring;
        r.destinationOffset = half * ring->getHalfCapacity();
        r.segment = half;
        r.startFrame = StreamingSettings{}.preload + block * ring->getHalfCapacity();
        r.numFrames = ring->getHalfCapacity();
        r.block = block;
        r.generation = holder;
        return r;
    }

    /** The sample's frame at the start of the block, as the mapping reads it. */
    float firstFrameOf (int block)
    {
        float value[2] = {};
        s.rig.bin.findSample ("long")->reader->getSample (request (block, 0).startFrame, value);
        return value[0];
    }

    float firstFrameIn (int half)
    {
        return LayerState::storedFrame (ring->getFrames(), zp::SampleFrames::formatFor (s.rig.bin.findSample ("long")->bitsPerSample),
                                        half * ring->getHalfCapacity());
    }

    StreamingRig s { 300000, true };
    SampleLoader loader;
    DfdRingBuffer* ring = nullptr;
    std::uint32_t holder = 0;
};
} // namespace

TEST (StreamingQueue, AFullQueueRefusesARequestWithoutCountingIt)
{
    QueueFixture q (2);
    q.loader.suspend();
    EXPECT_TRUE (q.loader.queue (q.request (0, 0)));
    EXPECT_TRUE (q.loader.queue (q.request (1, 1)));
    EXPECT_FALSE (q.loader.queue (q.request (2, 0)));
    EXPECT_EQ (q.ring->getLoadsInFlight(), 2);

    q.loader.resume();
    q.loader.waitUntilIdle();
    EXPECT_EQ (q.ring->getLoadsInFlight(), 0);
    EXPECT_TRUE (q.ring->holds (0, q.holder, 0));
    EXPECT_TRUE (q.ring->holds (1, q.holder, 1));

    // Served requests make room again.
    EXPECT_TRUE (q.loader.queue (q.request (2, 0)));
}

TEST (StreamingQueue, RequestsAreServedInTheOrderQueued)
{
    // Blocks 0 and 2 both go into the first half: the later request must land last.
    QueueFixture q (4);
    ASSERT_NE (q.firstFrameOf (0), q.firstFrameOf (2));
    q.loader.suspend();
    ASSERT_TRUE (q.loader.queue (q.request (0, 0)));
    ASSERT_TRUE (q.loader.queue (q.request (2, 0)));
    q.loader.resume();
    q.loader.waitUntilIdle();

    EXPECT_TRUE (q.ring->holds (0, q.holder, 2));
    EXPECT_FALSE (q.ring->holds (0, q.holder, 0));
    EXPECT_EQ (q.firstFrameIn (0), q.firstFrameOf (2));
}

TEST (StreamingQueue, ARequestWhoseRingChangedHandsIsDroppedUnread)
{
    QueueFixture q (4);
    q.loader.suspend();
    ASSERT_TRUE (q.loader.queue (q.request (0, 0)));

    // The note lets the ring go and another takes it before the loader gets there (as when a
    // note steals the voice and no idle ring is left).
    q.s.rig.streaming.releaseRingBuffer (*q.ring);
    q.ring->acquire();
    q.loader.resume();
    q.loader.waitUntilIdle();

    EXPECT_EQ (q.loader.getStaleRequests(), 1u);
    EXPECT_EQ (q.ring->getLoadsInFlight(), 0);
    EXPECT_FALSE (q.ring->holds (0, q.holder, 0));
    EXPECT_FALSE (q.ring->holds (0, q.ring->getGeneration(), 0));
    EXPECT_EQ (q.firstFrameIn (0), 0.0f) << "nothing was written";
}

TEST (StreamingConcurrent, WaitingForTheLoaderOutlastsALoadThatIsReading)
{
    // What patch activation relies on before it drops readers and rings: once the wait returns,
    // no load reads or writes any more, even one that was in the middle of its read.
    StreamingRig s (150000, true);
    auto& stall = stallFirstRead (s);
    const LetGo letStallGo { stall.proceed };

    *s.rig.params.offsetT = 0.8f;
    s.rig.sampler.noteOn (1, 60, 1.0f);
    ASSERT_TRUE (stall.reading.wait (10000));
    auto* ring = s.layer().ringBuffer;
    const auto generation = s.layer().ringGeneration;
    s.rig.sampler.stopAllVoices();

    std::thread letGo ([&stall] { stall.proceed.signal(); });
    s.loader.waitUntilIdle();
    const auto inFlight = ring->getLoadsInFlight();
    const auto written = ring->holds (0, generation, 0);
    letGo.join();

    EXPECT_EQ (inFlight, 0);
    EXPECT_TRUE (written) << "the load that was reading had finished";
}

TEST (StreamingConcurrent, StealingStreamingVoicesWhileTheLoaderRuns)
{
    // Notes of two samples steal one voice again and again while a free-running loader fills
    // the one ring; loads of the stolen notes are in flight at every steal. Every sample a note
    // plays is its own sample's frame, or silence where a block came late: never a frame of the
    // other sample. The preloaded start plays in full every time.
    constexpr int length = 60000;
    constexpr int noteLength = 3072;
    const StreamingSettings small { 1024, 1024, 512 };

    std::map<int, std::vector<float>> expected;
    for (const auto key : { 60, 72 })
    {
        StreamingRig whole (length, false, small, 1, 1, true);
        expected[key] = whole.play (key, noteLength, 256, false);
    }

    StreamingRig s (length, true, small, 1, 1, true);
    ASSERT_TRUE (s.rig.bin.findSample ("long")->streamed);
    auto wrong = 0, silent = 0, handedOver = 0;

    for (int round = 0; round < 200; ++round)
    {
        const auto key = round % 2 == 0 ? 60 : 72;
        const auto* before = s.rig.voice (0).getLayerStates().empty() ? nullptr : s.rig.voice (0).getLayerStates()[0].ringBuffer;
        const auto busy = before != nullptr && before->hasLoadsInFlight();
        s.rig.sampler.noteOn (1, key, 1.0f);
        ASSERT_EQ (s.rig.voice (0).getLayerStates().size(), 1u) << round;
        handedOver += busy ? 1 : 0;

        for (int done = 0; done < noteLength; done += 256)
        {
            const auto block = s.rig.render (256);

            for (int i = 0; i < 256; ++i)
            {
                const auto got = block.getSample (0, i);
                const auto want = expected[key][(size_t) (done + i)];
                const auto preloaded = done + i < small.preload;

                if (got == want)
                    continue;

                if (got == 0.0f && ! preloaded)
                    ++silent;
                else
                    ++wrong;
            }
        }
    }

    s.drain();
    EXPECT_EQ (wrong, 0);
    // How many steals met a load in flight depends on the machine's timing (the hand-over itself
    // is tested without timing above), so it is recorded, not asserted.
    EXPECT_EQ (s.rig.streaming.getPoolSize(), 1);
    RecordProperty ("stealsWithALoadInFlight", handedOver);
    RecordProperty ("lateSamples", silent);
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
            s.loader.waitUntilIdle();

            // Nothing may still write into a ring about to be dropped or read through a reader
            // about to go.
            std::vector<DfdRingBuffer*> rings;
            while (auto* ring = s.rig.streaming.acquireRingBuffer())
                rings.push_back (ring);
            for (auto* ring : rings)
            {
                EXPECT_FALSE (ring->hasLoadsInFlight()) << round;
                s.rig.streaming.releaseRingBuffer (*ring);
            }

            s.rig.bin.unloadSamples();
            s.rig.streaming.setStreamingSettings (true, 3, 1024, 1024, 512);
            s.rig.bin.loadSample (*s.rig.bin.findSample ("long"));
            s.rig.build (4);
        }
    }

    s.drain();
    EXPECT_EQ (s.rig.streaming.getPoolSize(), 3);
}
