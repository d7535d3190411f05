#include "PluginProcessor.h"

// Placeholder until the sound engine lands.

void SimpleSamplerComponentAudioProcessor::activatePatch (PatchConfig* patch)
{
    juce::ignoreUnused (patch);
}
