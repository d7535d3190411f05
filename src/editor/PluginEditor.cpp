#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

SimpleSamplerComponentAudioProcessorEditor::SimpleSamplerComponentAudioProcessorEditor (SimpleSamplerComponentAudioProcessor& owner,
                                                                                        UiConfig* config)
    : juce::AudioProcessorEditor (owner), processor (owner), uiConfig (config)
{
    setSize (uiConfig->width, uiConfig->height);
}

SimpleSamplerComponentAudioProcessorEditor::~SimpleSamplerComponentAudioProcessorEditor()
{
    processor.editorBeingDeleted (this);
}

void SimpleSamplerComponentAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
