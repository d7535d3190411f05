#include "PluginProcessor.h"

// Placeholders until the loading chain lands.

bool SimpleSamplerComponentAudioProcessor::loadSampleBin()
{
    return false;
}

void SimpleSamplerComponentAudioProcessor::loadPatchConfiguration()
{
}

void SimpleSamplerComponentAudioProcessor::reloadPatches()
{
}
