#include "PluginProcessor.h"

// Placeholders until the user-interface loading lands.

void SimpleSamplerComponentAudioProcessor::loadUiConfiguration()
{
}

void SimpleSamplerComponentAudioProcessor::reloadUi()
{
}
