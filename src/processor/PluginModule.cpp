#include "PluginProcessor.h"

namespace
{
// A host may load the module by a relative path and change directory afterwards; JUCE resolves
// the module's name against the current directory on every call, so it is asked once, while the
// module's static objects are constructed, that is while the host loads it.
const juce::File moduleFileAtLoad = juce::File::getSpecialLocation (juce::File::currentApplicationFile);
} // namespace

zp::LoadingReporter* SimpleSamplerComponentAudioProcessor::getReporterForHost()
{
    // The LV2 build lists the module's ports and programs by loading it in JUCE's helper program,
    // with no container beside it: a missing container there is part of the build, not a failure
    // to show in its log.
    static zp::SilentLoadingReporter silent;
    const auto host = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName();
    return host == "juce_lv2_helper" ? &silent : nullptr;
}

juce::File SimpleSamplerComponentAudioProcessor::getModuleFolder()
{
    return moduleFileAtLoad.getParentDirectory();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SimpleSamplerComponentAudioProcessor();
}
