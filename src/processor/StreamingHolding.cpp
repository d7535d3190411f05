// How the active patch holds its samples: streamed through rings or whole, as the streaming
// switch shows, with rings sized for the host's blocks.

#include "PluginProcessor.h"

#include "engine/EngineConstants.h"

#include <algorithm>
#include <new>

zp::StreamingPlan SimpleSamplerComponentAudioProcessor::planFor (const PatchConfig& patch, int preloadFrames, int loadFrames)
{
    return zp::StreamingPlan::forPatch (patch, sampleBin, playbackRate.load (std::memory_order_relaxed),
                                        announcedBlockSize.load (std::memory_order_relaxed),
                                        parameters.dfdLoadAtFramesLeft->get(), preloadFrames, loadFrames);
}

void SimpleSamplerComponentAudioProcessor::applyStreamingSettings (const PatchConfig& patch, Activation how)
{
    // A program change takes the patch's own settings (and writes them into the parameters
    // afterwards); held again, the patch keeps the parameters, which are the live settings.
    const auto rehold = how == Activation::rehold;
    const auto streaming = rehold ? parameters.dfd->get() : patch.dfd;
    const auto preload = rehold ? parameters.dfdPreloadFrames->get() : patch.preloadFrames;
    const auto load = rehold ? parameters.dfdLoadFrames->get() : patch.loadFrames;
    auto rings = patch.numRingBuffers;

    // A patch that does not stream names no rings: switched to streaming, every layer of every
    // voice gets one, so that no note loses a layer.
    if (streaming && ! patch.dfd && rings <= 0)
    {
        size_t maxLayers = 0;

        for (const auto& sound : patch.sounds)
            maxLayers = std::max (maxLayers, sound.elements.size());

        const auto voices = (size_t) juce::jlimit (0, zp::EngineConstants::maxVoices, patch.numVoices);
        rings = (int) std::min ((size_t) zp::StreamingRuntime::maxRingBuffersPerCall, voices * maxLayers);
    }

    streamingRuntime.setStreamingSettings (streaming, rings, preload, load, patch.loadAtFramesLeft,
                                           streaming ? planFor (patch, preload, load) : zp::StreamingPlan {});
}

void SimpleSamplerComponentAudioProcessor::reholdActivePatch()
{
    const juce::ScopedLock sl (activationLock);
    const auto* active = publication.get();

    if (active == nullptr || ! active->playable)
        return;

    // The patch as the configuration lists it, so that the program stays the same; a patch that
    // is not in the list (the configuration changed under it) is built from its own copy.
    const auto& patches = instrumentConfig.patches;
    const auto index = active->program;
    const auto listed = juce::isPositiveAndBelow (index, (int) patches.size()) && patches[(size_t) index].name == active->config->name;
    const auto own = active->config;

    try
    {
        activatePatch (listed ? &patches[(size_t) index] : own.get(), Activation::rehold);
    }
    catch (const LoadingError& e)
    {
        report (e);
    }
    catch (const std::bad_alloc&)
    {
        reportOutOfMemory();
    }
}

void SimpleSamplerComponentAudioProcessor::holdSamplesAsSwitched()
{
    const juce::ScopedLock sl (activationLock);

    if (streamingRuntime.isStreamingEnabled() != parameters.dfd->get())
        reholdActivePatch();
}

void SimpleSamplerComponentAudioProcessor::waitUntilSwitchApplied()
{
    if (streamingSwitch != nullptr)
        streamingSwitch->waitUntilApplied();
}
