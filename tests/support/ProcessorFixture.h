#pragma once

#include "TempFolder.h"

#include "processor/PluginProcessor.h"

#include <memory>
#include <string>

/** A processor built on a folder of the test's choice, with its loading reports recorded. */
struct TestProcessor
{
    explicit TestProcessor (const juce::File& folder)
        : processor (std::make_unique<SimpleSamplerComponentAudioProcessor> (folder, &reports))
    {
    }

    SimpleSamplerComponentAudioProcessor& operator*() noexcept { return *processor; }
    SimpleSamplerComponentAudioProcessor* operator->() noexcept { return processor.get(); }

    zp::RecordingLoadingReporter reports;
    std::unique_ptr<SimpleSamplerComponentAudioProcessor> processor;
};

/** A state chunk in the layout hosts store ours in: magic, text length, the text, a zero byte.
    Magic and length are the caller's, so a test can damage either. */
inline juce::MemoryBlock stateChunk (juce::uint32 magic, juce::uint32 length, const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) length);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
