#pragma once

// The instrument that the state fuzz target and its seed writer share: the test fixture
// container with two patches, written once into a folder of its own, and a processor on it.

#include "processor/PluginProcessor.h"
#include "support/InstrumentFixture.h"

#include <memory>
#include <unistd.h>

namespace stateFixture
{
/** Loading failures would be a fault of the fixture, not of the input: they go to stderr. */
struct Instance
{
    Instance()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("zp_fuzz_state_" + juce::String ((int) getpid())))
    {
        folder.createDirectory();
        instrumentFixture::Patch second { "Second" };
        second.numVoices = 4;
        second.extra = "<Dfd dfd=\"true\" numRingBuffers=\"2\" loadFrames=\"1024\" preloadFrames=\"1024\"/>";
        instrumentFixture::writeContainer (folder, instrumentFixture::instrumentXml ({ { "First" }, second }));
        processor = std::make_unique<SimpleSamplerComponentAudioProcessor> (folder, &reporter);
        processor->setRateAndBufferSizeDetails (44100.0, 64);
        processor->prepareToPlay (44100.0, 64);
    }

    ~Instance()
    {
        processor->releaseResources();
        processor.reset();
        folder.deleteRecursively();
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder;
    StderrLoadingReporter reporter;
    std::unique_ptr<SimpleSamplerComponentAudioProcessor> processor;
};
} // namespace stateFixture
