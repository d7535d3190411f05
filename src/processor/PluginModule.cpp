#include "PluginProcessor.h"

namespace
{
// A host may load the module by a relative path and change directory afterwards; JUCE resolves
// the module's name against the current directory on every call, so it is asked once, while the
// module's static objects are constructed, that is while the host loads it.
const juce::File moduleFileAtLoad = juce::File::getSpecialLocation (juce::File::currentApplicationFile);
} // namespace

juce::File SimpleSamplerComponentAudioProcessor::getModuleFolder()
{
    return moduleFileAtLoad.getParentDirectory();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SimpleSamplerComponentAudioProcessor();
}
