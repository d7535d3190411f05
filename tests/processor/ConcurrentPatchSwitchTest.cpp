// A host's audio thread keeps rendering notes while its user-interface thread switches programs,
// restores state and reloads the patches. Meant to run clean under ThreadSanitizer too.

#include "LoadingTestSupport.h"

#include <atomic>
#include <thread>

using namespace instrumentFixture;

TEST (ConcurrentPatchSwitch, RenderingNotesWhileProgramsChangeAndPatchesReload)
{
    TempFolder folder;
    const std::vector<Patch> patches {
        { "A", 0.05f },
        { "B", 0.5f, 0.01f },
        { "C", 0.01f, 0.0f, "<Sound name=\"sine\" noteRangeFrom=\"40\" noteRangeTo=\"90\" centerNote=\"60\"/>",
          "<KeyGroups><KeyGroup rangeFromKey=\"0\" rangeToKey=\"63\" mono=\"1\"/><KeyGroup rangeFromKey=\"64\" rangeToKey=\"127\"/></KeyGroups>" },
    };
    writeContainer (folder.getFolder(), instrumentXml (patches));
    TestProcessor processor (folder.getFolder());
    ASSERT_TRUE (processor.reports.errors.empty());

    constexpr int blockSize = 128;
    processor->prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocksRendered { 0 };
    std::atomic<bool> badSample { false };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int key = 48;

        while (! stop.load (std::memory_order_acquire))
        {
            buffer.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 90), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, key == 48 ? 84 : key - 7), 64);
            key = key >= 84 ? 48 : key + 7;
            processor->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)) || std::abs (buffer.getSample (ch, i)) > 16.0f)
                        badSample.store (true);

            blocksRendered.fetch_add (1, std::memory_order_relaxed);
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

        // Let the audio thread render in between.
        const auto target = blocksRendered.load() + 2;
        while (blocksRendered.load() < target && ! badSample.load())
            std::this_thread::yield();
    }

    stop.store (true, std::memory_order_release);
    audio.join();

    EXPECT_FALSE (badSample.load());
    EXPECT_TRUE (processor.reports.errors.empty());
    EXPECT_GT (blocksRendered.load(), 300);

    // Afterwards the instrument still plays.
    processor->setCurrentProgram (0);
    EXPECT_GT (loadingTest::peak (loadingTest::playNote (*processor, 69)), 0.1f);
}
