// The audio thread and a program change on another thread meet only at the published patch: the
// block never waits for the switch, and the patch it plays outlives the block.

#include "LoadingTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace instrumentFixture;

namespace
{
struct TwoPatches
{
    TwoPatches()
    {
        writeContainer (folder.getFolder(), instrumentXml ({ { "A", 0.005f }, { "B", 0.005f } }));
        processor = std::make_unique<TestProcessor> (folder.getFolder());
        (*processor)->prepareToPlay (sampleRate, blockSize);
    }

    SimpleSamplerComponentAudioProcessor& plugin() { return **processor; }

    static constexpr int blockSize = 256;
    TempFolder folder;
    std::unique_ptr<TestProcessor> processor;
};

/** Holds the audio thread inside its next block that strikes a note, until let go. */
class BlockHolder : public juce::MidiKeyboardState::Listener
{
public:
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override
    {
        inside = true;
        letGo.wait();
    }

    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}

    std::atomic<bool> inside { false };
    juce::WaitableEvent letGo;
};
} // namespace

TEST (ConcurrentPatchPublication, ProgramSwitchesWhileNotesPlayDropNoBlock)
{
    TwoPatches f;
    auto& plugin = f.plugin();

    std::atomic<bool> stop { false };
    std::atomic<int> blocksRendered { 0 };
    int blocksWithPatch = 0, silentBlocksWithPatch = 0;   // audio thread until joined
    std::string firstSilent;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, TwoPatches::blockSize);
        juce::MidiBuffer midi;

        // Every block strikes a note at its first frame (and ends the one before), so every
        // block that has a patch to play must sound from the start.
        for (int n = 0; ! stop.load (std::memory_order_acquire); ++n)
        {
            const auto key = 60 + n % 12;
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOff (1, key == 60 ? 71 : key - 1), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
            buffer.clear();
            plugin.processBlock (buffer, midi);

            if (plugin.getProgramOfLastBlock() >= 0)
            {
                ++blocksWithPatch;

                if (std::abs (buffer.getSample (0, 8)) + std::abs (buffer.getSample (0, 20)) == 0.0f
                    && silentBlocksWithPatch++ == 0)
                    firstSilent = "block " + std::to_string (n) + " of program "
                                + std::to_string (plugin.getProgramOfLastBlock());
            }

            blocksRendered.fetch_add (1, std::memory_order_release);
        }
    });

    juce::MemoryBlock stateOfA;
    plugin.getStateInformation (stateOfA);

    for (int i = 0; i < 200; ++i)
    {
        if (i % 4 == 3)
            plugin.setStateInformation (stateOfA.getData(), (int) stateOfA.getSize());
        else
            plugin.setCurrentProgram (1 - plugin.getCurrentProgram());

        const auto target = blocksRendered.load (std::memory_order_acquire) + 2;
        while (blocksRendered.load (std::memory_order_acquire) < target)
            std::this_thread::yield();
    }

    stop.store (true, std::memory_order_release);
    audio.join();

    EXPECT_EQ (silentBlocksWithPatch, 0) << firstSilent;
    EXPECT_EQ (plugin.getBlocksNotRendered(), 0u);
    EXPECT_GE (blocksWithPatch, 200);
    EXPECT_TRUE (f.processor->reports.errors.empty());
}

TEST (ConcurrentPatchPublication, ARetiredPatchLivesUntilTheBlockPlayingItEnds)
{
    TwoPatches f;
    auto& plugin = f.plugin();
    const std::weak_ptr<const PatchConfig> patchA = plugin.getPublishedPatch();
    ASSERT_FALSE (patchA.expired());
    ASSERT_EQ (patchA.lock()->name, "A");

    BlockHolder holder;
    plugin.getKeyboardState().addListener (&holder);

    float peakOfHeldBlock = 0.0f;
    int programOfHeldBlock = -2;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, TwoPatches::blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        peakOfHeldBlock = AudioAnalysis::peak (buffer);
        programOfHeldBlock = plugin.getProgramOfLastBlock();
    });

    while (! holder.inside)
        std::this_thread::yield();

    std::atomic<bool> switched { false };
    std::thread activation ([&]
    {
        plugin.setCurrentProgram (1);
        switched = true;
    });

    // The switch has taken A from the audio thread's next block...
    while (plugin.getPublishedPatch() != nullptr)
        std::this_thread::yield();

    // ...but the block under way still plays it: the switch may not go on to delete it. The wait
    // only gives a switch that would not wait the time to show it; this one waits either way.
    for (int i = 0; i < 50 && ! switched; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

    EXPECT_FALSE (switched.load());
    EXPECT_FALSE (patchA.expired()) << "freed while a block played it";

    holder.letGo.signal();
    audio.join();
    activation.join();
    plugin.getKeyboardState().removeListener (&holder);

    EXPECT_EQ (programOfHeldBlock, 0);
    EXPECT_GT (peakOfHeldBlock, 0.1f) << "the held block played A to its end";
    EXPECT_TRUE (patchA.expired()) << "the switch deletes A once the block let go of it";
    ASSERT_NE (plugin.getPublishedPatch(), nullptr);
    EXPECT_EQ (plugin.getPublishedPatch()->name, "B");
    EXPECT_GT (AudioAnalysis::peak (loadingTest::playNote (plugin, 69, 1024, TwoPatches::blockSize)), 0.1f);
}
