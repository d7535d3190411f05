// A host's audio thread keeps rendering notes while its user-interface thread switches programs,
// restores state and reloads the patches. Meant to run clean under ThreadSanitizer too.

#include "LoadingTestSupport.h"

#include <atomic>
#include <map>
#include <thread>

using namespace instrumentFixture;

namespace
{
std::string sineSound (const std::string& gainDb)
{
    return "<Sound name=\"sine\" noteRangeFrom=\"0\" noteRangeTo=\"127\" centerNote=\"69\" gainDb=\"" + gainDb + "\"/>";
}
} // namespace

TEST (ConcurrentPatchSwitch, RenderingNotesWhileProgramsChangeAndPatchesReload)
{
    // Each patch plays the sine at a level of its own; "C" streams it from the container.
    const std::map<std::string, float> levelOf {
        { "A", 0.5f },
        { "B", 0.5f * juce::Decibels::decibelsToGain (-12.0f) },
        { "C", 0.5f * juce::Decibels::decibelsToGain (-6.0f) },
    };
    const std::vector<Patch> patches {
        { "A", 0.005f, 0.0f, sineSound ("0") },
        { "B", 0.005f, 0.0f, sineSound ("-12"), {}, 6 },
        { "C", 0.005f, 0.0f, sineSound ("-6"),
          "<Dfd dfd=\"true\" preloadFrames=\"1024\" loadFrames=\"1024\" loadAtFramesLeft=\"512\" numRingBuffers=\"2\"/>"
          "<KeyGroups><KeyGroup rangeFromKey=\"0\" rangeToKey=\"70\" mono=\"1\"/></KeyGroups>", 4 },
    };

    TempFolder folder;
    writeContainer (folder.getFolder(), instrumentXml (patches));
    TestProcessor processor (folder.getFolder());
    ASSERT_TRUE (processor.reports.errors.empty());

    constexpr int blockSize = 256;   // a whole period of the lowest note played
    processor->prepareToPlay (sampleRate, blockSize);

    // Offline, streamed frames that have not arrived are read on the spot, so every block of a
    // held note has its patch's exact level.
    processor->setNonRealtime (true);
    auto& sampler = processor->getSampler();

    std::atomic<bool> stop { false };
    std::atomic<int> blocksRendered { 0 };
    std::atomic<int> wrongBlocks { 0 };
    std::map<std::string, int> heard;   // audio thread only until it is joined
    std::string firstWrong;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int key = 60;

        for (int n = 0; ! stop.load (std::memory_order_acquire); ++n)
        {
            // One note at a time: struck at phase 0, released at phase 8 (its release is over
            // before the next note).
            const auto phase = n % 12;
            buffer.clear();
            midi.clear();

            if (phase == 0)
            {
                key = key >= 84 ? 60 : key + 3;
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 90), 0);
            }
            else if (phase == 8)
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
            }

            // Holding the sampler's lock across the block (the processor takes it again) pins
            // the patch the block is rendered with. While a swap holds it, the block is only
            // checked to be sane.
            const juce::ScopedTryLock pin (sampler.getLock());
            std::string patch = "?";

            if (pin.isLocked())
                patch = sampler.getPatch() != nullptr ? sampler.getPatch()->name : std::string();

            processor->processBlock (buffer, midi);
            const auto peak = AudioAnalysis::peak (buffer);
            auto right = std::isfinite (peak) && peak <= 0.51f;

            if (patch.empty())
            {
                right = right && peak == 0.0f;   // between the steps of a swap: silent
            }
            else if (patch != "?")
            {
                const auto level = levelOf.at (patch);

                // A held note sounds at its patch's level, or not at all after a swap stopped it;
                // a released one fades from there.
                if (phase < 8)
                    right = right && (peak == 0.0f || std::abs (peak - level) < 0.01f * level);
                else
                    right = right && peak < 1.01f * level;

                if (phase < 8 && peak > 0.0f)
                    ++heard[patch];
            }

            if (! right && wrongBlocks.fetch_add (1) == 0)
                firstWrong = "block " + std::to_string (n) + " of patch '" + patch + "', phase "
                           + std::to_string (phase) + ", peak " + std::to_string (peak);

            blocksRendered.fetch_add (1, std::memory_order_release);
        }
    });

    juce::MemoryBlock stateOfB;

    for (int i = 0; i < 150; ++i)
    {
        processor->setCurrentProgram (i % 3);

        if (i == 1)
            processor->getStateInformation (stateOfB);

        if (i % 10 == 5)
            processor->reloadPatches();

        if (i % 10 == 7)
            processor->setStateInformation (stateOfB.getData(), (int) stateOfB.getSize());

        // Let the audio thread render in between, long enough for notes to sound.
        const auto target = blocksRendered.load (std::memory_order_acquire) + 6;
        while (blocksRendered.load (std::memory_order_acquire) < target)
            std::this_thread::yield();
    }

    stop.store (true, std::memory_order_release);
    audio.join();

    EXPECT_EQ (wrongBlocks.load(), 0) << firstWrong;
    EXPECT_TRUE (processor.reports.errors.empty());
    EXPECT_GE (blocksRendered.load(), 900);

    for (const auto& [name, level] : levelOf)
        EXPECT_GT (heard[name], 0) << "no block was heard from patch " << name;

    // Afterwards the instrument still plays.
    processor->setCurrentProgram (0);
    EXPECT_GT (AudioAnalysis::peak (loadingTest::playNote (*processor, 69)), 0.1f);
}
