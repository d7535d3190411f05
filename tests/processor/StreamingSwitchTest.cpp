// The streaming switch ("dfd"): whichever way it is set, and by whom, notes sound, and the active
// patch's samples are held the way it shows. The streaming rings follow the host's blocks.

#include "LoadingTestSupport.h"

#include "support/PlayingHarness.h"
#include "support/TestInstrument.h"

#include <regex>
#include <thread>

using loadingTest::parameterById;
using loadingTest::parameterValues;

namespace
{
/** A sine of three seconds: streamed with the default sizes, which stream what is longer than
    44100 + 2 x 22050 frames. */
zp::SampleBinWriter longSine()
{
    zp::SampleBinWriter container;
    TestInstrument::addSine (container, "sine", 441.0, 3.0);
    return container;
}

std::string patch (const std::string& name, const std::string& body, const std::string& range = "0\" noteRangeTo=\"127")
{
    return "<Patch name=\"" + name + "\"><Setup numVoices=\"4\" veloSens=\"0\"/>" + body
         + "<Sounds><Sound name=\"tone\" noteRangeFrom=\"" + range + "\" centerNote=\"60\"/></Sounds></Patch>\n";
}

/** Program 0 holds its samples whole and is not one of the patches the cases choose, so that a
    restored state always activates the patch it names. Program 1 streams its sound over the
    given keys, program 2 holds it whole. */
std::string instrument (const std::string& streamedKeys = "0\" noteRangeTo=\"127")
{
    return TestInstrument::instrument (TestInstrument::sound ("tone", "sine"),
                                       patch ("Other", "")
                                           + patch ("Streams", "<Dfd dfd=\"1\" numRingBuffers=\"8\"/>", streamedKeys)
                                           + patch ("Whole", ""));
}

enum class Via
{
    editor,      // the editor's toggle writes the parameter on the message thread
    host,        // host automation, on the host's audio thread
    stateRestore // a saved project restored onto the patch
};

const char* nameOf (Via via)
{
    return via == Via::editor ? "editor" : via == Via::host ? "host" : "state";
}

/** The state a project saved on the patch with the switch set that way and the release changed:
    the other values as the patch writes them. */
juce::MemoryBlock savedState (int program, bool on)
{
    PlayingHarness source (longSine(), instrument());
    source.processor().setCurrentProgram (program);
    parameterById (source.processor(), "releaseT")->setValueNotifyingHost (0.25f);

    juce::MemoryBlock block;
    source.processor().getStateInformation (block);
    const std::string text (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    const auto edited = std::regex_replace (text, std::regex (" dfd=\"[^\"]*\""), on ? " dfd=\"1\"" : " dfd=\"0\"");
    return stateChunk (0x21324356, (juce::uint32) edited.size(), edited);
}
} // namespace

TEST (StreamingSwitch, EveryWayOfSettingItSoundsAndHoldsTheSamplesAsItShows)
{
    for (const auto on : { false, true })
    {
        for (const auto program : { 1, 2 })
        {
            for (const auto via : { Via::editor, Via::host, Via::stateRestore })
            {
                const auto what = std::string (on ? "on" : "off") + " over " + (program == 1 ? "Streams" : "Whole") + " by "
                                + nameOf (via);
                PlayingHarness play (longSine(), instrument());
                auto& p = play.processor();
                auto* dfd = parameterById (p, "dfd");
                const auto value = on ? 1.0f : 0.0f;

                if (via == Via::stateRestore)
                {
                    const auto block = savedState (program, on);
                    p.setStateInformation (block.getData(), (int) block.getSize());
                }
                else
                {
                    p.setCurrentProgram (program);
                    parameterById (p, "releaseT")->setValueNotifyingHost (0.25f);

                    if (via == Via::editor)
                        dfd->setValueNotifyingHost (value);
                    else
                        std::thread ([dfd, value] { dfd->setValueNotifyingHost (value); }).join();
                }

                ASSERT_EQ (p.getCurrentProgram(), program) << what;
                ASSERT_EQ (dfd->getValue(), value) << what;
                const auto before = parameterValues (p);

                p.waitUntilSwitchApplied();

                // What the switch shows is how the samples are held, and nothing else moved.
                EXPECT_EQ (p.getStreamingRuntime().isStreamingEnabled(), on) << what;
                EXPECT_EQ (p.getSampleBin().findSample ("sine")->streamed, on) << what;
                EXPECT_EQ (parameterValues (p), before) << what;
                EXPECT_EQ (loadingTest::activePatchName (p), program == 1 ? "Streams" : "Whole") << what;

                // Rendered offline, frames not yet loaded are read on the spot: what is heard does
                // not depend on the loader's timing.
                p.setNonRealtime (true);
                play.press (60).wait (0.5);
                EXPECT_GT (AudioAnalysis::rms (play.recording(), 0, 0.05, 0.45, play.getSampleRate()), 0.3f) << what;
                EXPECT_TRUE (play.reports().empty()) << what;
            }
        }
    }
}

TEST (StreamingSwitch, TheRingsFollowTheBlocksAndRatesTheHostAnnounces)
{
    // Keys up to the centre: the plan is two octaves of headroom above the recorded pitch.
    PlayingHarness play (longSine(), instrument ("0\" noteRangeTo=\"60"));
    auto& p = play.processor();
    p.setCurrentProgram (1);
    auto& bin = p.getSampleBin();
    auto& streaming = p.getStreamingRuntime();
    ASSERT_TRUE (streaming.isStreamingEnabled());

    struct Case
    {
        double rate;
        int block, plannedBlock;
        float increment;
    };

    const Case cases[] = {
        { 44100.0, 256, 8192, 4.0f },      // announced before activation: at least 8192 frames
        { 44100.0, 16384, 16384, 4.0f },   // a longer block than planned: the patch is held again
        { 22050.0, 512, 8192, 8.0f },      // a lower rate raises every increment
        { 48000.0, 512, 8192, 8.0f },      // rings that serve the new rate are kept
    };

    for (const auto& c : cases)
    {
        p.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (streaming.getPlan().blockFrames, c.plannedBlock) << c.rate << " " << c.block;
        EXPECT_FLOAT_EQ (streaming.getPlan().increment, c.increment) << c.rate << " " << c.block;
        EXPECT_EQ (streaming.getRingFrames(), streaming.getPlan().ringFrames (streaming.getLoadFrames())) << c.rate << " " << c.block;
        EXPECT_TRUE (bin.findSample ("sine")->streamed);

        // No note plays: every ring of the pool is free and as long as the plan asks.
        std::vector<DfdRingBuffer*> rings;

        while (auto* ring = streaming.acquireRingBuffer())
            rings.push_back (ring);

        EXPECT_EQ (rings.size(), 8u);

        for (auto* ring : rings)
        {
            EXPECT_GE (ring->getCapacity(), streaming.getRingFrames());
            streaming.releaseRingBuffer (*ring);
        }
    }

    // A program change plans for the block announced last as well.
    p.prepareToPlay (44100.0, 32768);
    p.setCurrentProgram (2);
    EXPECT_FALSE (streaming.isStreamingEnabled());
    p.setCurrentProgram (1);
    EXPECT_EQ (streaming.getPlan().blockFrames, 32768);
    EXPECT_TRUE (play.reports().empty());
}
