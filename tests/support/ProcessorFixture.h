#pragma once

#include "TempFolder.h"

#include "processor/PluginProcessor.h"

#include <memory>

/** A processor built on a folder of the test's choice, with its loading reports recorded. */
struct TestProcessor
{
    explicit TestProcessor (const juce::File& folder)
        : processor (std::make_unique<SimpleSamplerComponentAudioProcessor> (folder, &reports))
    {
    }

    SimpleSamplerComponentAudioProcessor& operator*() noexcept { return *processor; }
    SimpleSamplerComponentAudioProcessor* operator->() noexcept { return processor.get(); }

    RecordingLoadingReporter reports;
    std::unique_ptr<SimpleSamplerComponentAudioProcessor> processor;
};
