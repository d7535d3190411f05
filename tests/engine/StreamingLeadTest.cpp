// Streamed notes keep their lead whatever block the host renders and whatever pitch they play
// at, late loads are counted only where audio went missing, and a streamed sample plays however
// the streaming switch stands.
//
// The loader here is never early and never late by timing: the loads a host block asks for are
// served after that block and before the next one (StreamingRig::play with betweenBlocks), the
// way a loader that keeps up with the host behaves.

#include "StreamingRig.h"

#include <algorithm>
#include <map>
#include <sstream>

using namespace streamingTest;

namespace
{
constexpr int windowFrames = 64;

bool silentWindow (const std::vector<float>& v, size_t from)
{
    return std::all_of (v.begin() + (std::ptrdiff_t) from, v.begin() + (std::ptrdiff_t) (from + windowFrames),
                        [] (float x) { return x == 0.0f; });
}

/** 64-frame windows that are silent where the note held whole sounds. */
int silentWindows (const std::vector<float>& out, const std::vector<float>& whole)
{
    auto silent = 0;

    for (size_t w = 0; w + windowFrames <= std::min (out.size(), whole.size()); w += windowFrames)
        if (silentWindow (out, w) && ! silentWindow (whole, w))
            ++silent;

    return silent;
}
} // namespace

TEST (StreamingLead, EveryBlockSizeAndPitchStreamsWithoutAGap)
{
    // Blocks of 1024 one semitone up move further than a load of 1024 frames, blocks of 2048 an
    // octave up exactly as far as a load of 4096: with a ring of two halves the next half could
    // not be asked for in time. The smallest preload and lead leave the rings all the work.
    constexpr int length = 220000;
    constexpr int numSamples = 49152;
    const int loads[] = { 1024, 4096, 22050 };
    const int blocks[] = { 512, 1024, 2048, 8192 };
    const int keys[] = { 60, 61, 72, 84 };

    std::map<std::pair<int, int>, std::vector<float>> whole;

    for (const auto block : blocks)
    {
        for (const auto key : keys)
        {
            StreamingRig held (length, false);
            whole[{ block, key }] = held.play (key, numSamples, block, false);
        }
    }

    std::ostringstream gaps;

    for (const auto load : loads)
    {
        for (const auto block : blocks)
        {
            for (const auto key : keys)
            {
                StreamingRig s (length, true, { 1024, load, 512 });
                ASSERT_TRUE (s.rig.bin.findSample ("long")->streamed);
                s.plan (block);

                const auto out = s.play (key, numSamples, block, true);
                const auto& expected = whole[{ block, key }];
                const auto silent = silentWindows (out, expected);

                if (silent > 0)
                    gaps << " load " << load << " block " << block << " key " << key << ": " << silent << " of "
                         << numSamples / windowFrames << ";";

                EXPECT_TRUE (out == expected) << "load " << load << " block " << block << " key " << key;
                EXPECT_EQ (s.rig.streaming.getLateLoads(), 0u) << "load " << load << " block " << block << " key " << key;
            }
        }
    }

    EXPECT_EQ (gaps.str(), "") << "silent windows";
}

TEST (StreamingLead, ANeighbourReadAtWeightZeroIsNoLateLoad)
{
    // At the recorded pitch every position lies on a frame, and the interpolation weighs the
    // next frame by zero. A host block that ends on the last frame of a ring block reads the
    // first frame of the next one that way, before its load can be in: nothing is missing from
    // the output, so nothing counts as late.
    constexpr int length = 60000;
    const StreamingSettings small { 1024, 1024, 512 };
    StreamingRig held (length, false, small);
    const auto expected = held.play (60, 16384, 1024, false);

    StreamingRig s (length, true, small);
    ASSERT_TRUE (s.rig.bin.findSample ("long")->streamed);
    const auto out = s.play (60, 16384, 1024, true);

    EXPECT_TRUE (out == expected);
    EXPECT_EQ (s.rig.streaming.getLateLoads(), 0u);
    EXPECT_GT (s.rig.streaming.getLoadsQueued(), 10u);
}

TEST (StreamingLead, AStreamedSamplePlaysWithTheSwitchOff)
{
    // The streaming switch is the owner's and decides how samples are held at the next activation;
    // until then the engine plays a sample held streamed through its ring, whatever the switch shows.
    constexpr int length = 150000;
    StreamingRig held (length, false);
    const auto expected = held.play (72, 60000, 512, false);

    StreamingRig s (length, true);
    ASSERT_TRUE (s.rig.bin.findSample ("long")->streamed);
    const auto out = s.play (72, 60000, 512, true);

    EXPECT_TRUE (out == expected);
    ASSERT_EQ (s.rig.activeVoices().size(), 1u);
    EXPECT_NE (s.layer().ringBuffer, nullptr);
    EXPECT_EQ (s.rig.streaming.getLateLoads(), 0u);
}

TEST (StreamingLead, RingsHoldTwoHostBlocksAtTheHighestPitchAndTheLead)
{
    struct Case
    {
        const char* what;
        zp::StreamingPlan plan;
        int segment, frames;
    };

    const Case cases[] = {
        { "no plan: two loads", {}, 22050, 44100 },
        { "the guide's example: defaults, two keys above the centre", { 8192, 4.4898f, 11025 }, 22050, 5 * 22050 },
        { "small loads, three octaves up", { 8192, 8.0f, 512 }, 1024, 130 * 1024 },
        { "a pitch above the most planned for counts as the most", { 8192, 100.0f, 512 }, 1024, 130 * 1024 },
        { "at most a million frames", { 65536, 8.0f, 44100 }, 1024, 1 << 20 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.plan.ringFrames (c.segment), c.frames) << c.what;

    // From a patch: the highest key of a sound that streams, two octaves above it, at the output
    // rate; sounds of samples held whole do not count.
    EngineRig rig;
    rig.addSample ("long", std::vector<float> (100000), 44100);
    rig.addSample ("short", std::vector<float> (1000), 44100);
    rig.addSound (0, 62, 60, { EngineRig::layer ({ "long" }) });
    rig.addSound (0, 127, 0, { EngineRig::layer ({ "short" }) });

    struct PatchCase
    {
        double rate;
        int block, plannedBlock;
        float increment;
    };

    for (const auto& c : { PatchCase { 44100.0, 512, 8192, 4.4898f }, PatchCase { 88200.0, 16384, 16384, 2.2449f },
                           PatchCase { 22050.0, 0, 8192, 8.0f } })
    {
        const auto plan = zp::StreamingPlan::forPatch (rig.patch, rig.bin, c.rate, c.block, 700, 44100, 22050);
        EXPECT_EQ (plan.blockFrames, c.plannedBlock) << c.rate;
        EXPECT_NEAR (plan.increment, c.increment, 1.0e-4f) << c.rate;
        EXPECT_EQ (plan.loadAhead, 700);
    }
}
