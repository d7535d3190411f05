#include "PluginProcessor.h"

#include "editor/PluginEditor.h"

int SimpleSamplerComponentAudioProcessor::getNumPrograms()
{
    return (int) instrumentConfig.patches.size();
}

int SimpleSamplerComponentAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void SimpleSamplerComponentAudioProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index == currentProgram)
        return;

    const auto numPatches = (int) instrumentConfig.patches.size();
    activatePatch (index < numPatches ? &instrumentConfig.patches[(size_t) index] : nullptr);

    if (editor != nullptr)
        editor->setCurrentPatch (currentPatch);

    currentProgram = index;
    *parameters.soundSet = 0;
}

const juce::String SimpleSamplerComponentAudioProcessor::getProgramName (int index)
{
    if (juce::isPositiveAndBelow (index, (int) instrumentConfig.patches.size()))
        return juce::String::fromUTF8 (instrumentConfig.patches[(size_t) index].name.c_str());

    return {};
}

void SimpleSamplerComponentAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void SimpleSamplerComponentAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void SimpleSamplerComponentAudioProcessor::setStateInformation (const void*, int)
{
}
