// A long session compressed: a thousand program changes and patch reloads with notes, the wheel
// and controllers going on in between. Nothing may crash, and the heap may not keep growing:
// what the last hundred rounds hold must match what the first hundred held. The leak checker
// of the address-sanitizer run covers what is never given back at the end.

#include "LiveHeap.h"

#include "support/InstrumentFixture.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::string soakInstrument()
{
    using instrumentFixture::Patch;

    Patch plain { "Plain" };
    Patch streamed { "Streamed" };
    streamed.extra = "<Dfd dfd=\"true\" numRingBuffers=\"4\" loadFrames=\"1024\" preloadFrames=\"1024\" loadAtFramesLeft=\"512\"/>";
    Patch mono { "Mono" };
    mono.numVoices = 2;
    mono.extra = "<Legato mode=\"SIMPLE\" attackTime=\"0.01\"/><Pitchwheel mode=\"SEMITONES_RETRIGGER\" rangeSt=\"7\"/>";
    Patch wide { "Wide" };
    wide.numVoices = 64;
    wide.releaseTime = 0.5f;

    return instrumentFixture::instrumentXml ({ plain, streamed, mono, wide });
}
} // namespace

TEST (Soak, ThousandProgramSwitchesAndReloadsWhilePlayingKeepTheHeapFlat)
{
    TempFolder temp;
    ASSERT_TRUE (instrumentFixture::writeContainer (temp.getFolder(), soakInstrument()));

    TestProcessor processor (temp.getFolder());
    ASSERT_EQ (processor->getNumPrograms(), 4);

    constexpr int blockSize = 128;
    processor->setRateAndBufferSizeDetails (44100.0, blockSize);
    processor->prepareToPlay (44100.0, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    bool finite = true;

    auto render = [&]
    {
        block.clear();
        processor->processBlock (block, midi);
        midi.clear();

        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < blockSize; ++s)
                finite = finite && std::isfinite (block.getSample (ch, s));
    };

    constexpr int rounds = 1000;
    std::size_t firstHundredPeak = 0, lastHundredPeak = 0;

    for (int round = 0; round < rounds; ++round)
    {
        const int key = 48 + round % 24;

        if (round % 10 == 9)
            processor->reloadPatches();
        else
            processor->setCurrentProgram ((round * 7) % 4);

        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (1 + round % 127)), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, key + 4, (juce::uint8) 90), 17);
        render();
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (round * 331) % 16384), 5);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, round % 128), 9);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, round % 2 == 0 ? 127 : 0), 40);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, round % 128), 60);
        render();
        midi.addEvent (juce::MidiMessage::noteOff (1, key), 3);

        if (round % 3 == 0)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 100);

        render();

        // Peaks, so that a round that happens to sit between a free and the next allocation
        // does not decide.
        if (round < 100)
            firstHundredPeak = std::max (firstHundredPeak, liveHeapBytes());
        else if (round >= rounds - 100)
            lastHundredPeak = std::max (lastHundredPeak, liveHeapBytes());
    }

    processor->releaseResources();

    EXPECT_TRUE (finite);
    EXPECT_EQ (processor.reports.errors.size(), 0u);

    // A little slack for the allocator's own bookkeeping; one patch's worth of growth is not.
    EXPECT_LE (lastHundredPeak, firstHundredPeak + (64 << 10))
        << "heap grew from " << firstHundredPeak << " to " << lastHundredPeak << " bytes";
}
