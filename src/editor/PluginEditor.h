#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class SimpleSamplerComponentAudioProcessor;
struct PatchConfig;
struct UiConfig;

/** The plug-in's window. (Placeholder until the configuration-driven editor lands.) */
class SimpleSamplerComponentAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    SimpleSamplerComponentAudioProcessorEditor (SimpleSamplerComponentAudioProcessor& owner, UiConfig* config);
    ~SimpleSamplerComponentAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}

    void setCurrentPatch (const PatchConfig* patch) { currentPatch = patch; }

    /** The patch the editor shows, or null. */
    const PatchConfig* getCurrentPatch() const noexcept { return currentPatch; }

    const juce::Image* background = nullptr;

private:
    SimpleSamplerComponentAudioProcessor& processor;
    UiConfig* uiConfig;
    const PatchConfig* currentPatch = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSamplerComponentAudioProcessorEditor)
};
