#include "PluginProcessor.h"

#include "engine/EngineConstants.h"
#include "engine/SampleLoop.h"
#include "engine/XFadeSamplerSound.h"
#include "engine/XFadeSamplerVoice.h"

#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace
{
/** The loader's queue length for a patch: voices x layers x ring segments, bounded so that a
    hostile configuration cannot size it to gigabytes (beyond it, voices ask again later). */
int maxLoadRequests (int numVoices, int maxLayers, int segmentsPerRing)
{
    constexpr juce::int64 limit = 1 << 16;
    return (int) juce::jlimit ((juce::int64) 1, limit,
                               (juce::int64) numVoices * std::max (1, maxLayers) * std::max (2, segmentsPerRing));
}

float gainOf (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels);
}

void assign (juce::AudioParameterFloat& parameter, float value)
{
    // The configuration is a downloaded file: a value that is not a number keeps the parameter
    // from ever holding one.
    parameter = std::isfinite (value) ? value : parameter.get();
}

void assign (juce::AudioParameterInt& parameter, int value)
{
    parameter = parameter.getRange().clipValue (value);
}

void assign (juce::AudioParameterChoice& parameter, int index)
{
    parameter = juce::jlimit (0, parameter.choices.size() - 1, index);
}

void assign (juce::AudioParameterBool& parameter, bool value)
{
    parameter = value;
}

/** Writes a patch's settings into the live parameters, in the order the host hears of them. */
void writeSettings (PluginParameters& p, const PatchConfig& patch)
{
    assign (*p.dfd, patch.dfd);
    assign (*p.dfdPreloadFrames, patch.preloadFrames);
    assign (*p.dfdLoadFrames, patch.loadFrames);
    assign (*p.gain, gainOf (patch.gainDb));
    assign (*p.pan, patch.pan);
    assign (*p.tuneSt, patch.tuneSt);
    assign (*p.tune, patch.tune);
    assign (*p.veloSens, patch.veloSens);

    for (size_t i = 0; i < (size_t) PluginParameters::numLayers; ++i)
        assign (*p.layerGainDb[i], gainOf (i < patch.layerGainsDb.size() ? patch.layerGainsDb[i] : 0.0f));

    // Only the first twelve key groups have parameters; the sets beyond the patch's groups keep
    // their values.
    const auto numGroups = std::min ((size_t) PluginParameters::numKeyGroups, patch.keyGroups.size());

    for (size_t i = 0; i < numGroups; ++i)
    {
        const auto& group = patch.keyGroups[i];
        assign (*p.kgMono[i], group.mono);
        assign (*p.kgGainDb[i], gainOf (group.gainDb));
        assign (*p.kgPan[i], group.pan);
        assign (*p.kgTuneSt[i], group.tuneSt);
        assign (*p.kgTune[i], group.tuneCt / 100.0f);
        assign (*p.kgBevel[i], group.bevel);
    }

    const auto& envelope = patch.envelope;
    assign (*p.offsetT, envelope.offsetTime);
    assign (*p.attackT, envelope.attackTime);
    assign (*p.holdT, envelope.holdTime);
    assign (*p.decayT, envelope.decayTime);
    assign (*p.sustainDb, gainOf (envelope.sustainDb));
    assign (*p.releaseT, envelope.releaseTime);

    assign (*p.pressureMode, (int) patch.pressureMode);
    assign (*p.pressureController, patch.pressureController);
    assign (*p.pitchWheelMode, (int) patch.pitchwheelMode);
    assign (*p.pitchWheelRange, patch.pitchwheelRangeSt);
    assign (*p.pitchWheelRetriggerReleaseT, patch.pitchwheelReleaseTime);
    assign (*p.pitchWheelRetriggerOffsetT, patch.pitchwheelOffsetTime);
    assign (*p.pitchWheelRetriggerAttackT, patch.pitchwheelAttackTime);
    assign (*p.legatoMode, (int) patch.legatoMode);
    assign (*p.legatoReleaseT, patch.legatoReleaseTime);
    assign (*p.legatoOffsetT, patch.legatoOffsetTime);
    assign (*p.legatoAttackT, patch.legatoAttackTime);
    assign (*p.ksRangeShift, 0);
    assign (*p.plRangeShift, 0);
    assign (*p.monoMode, patch.monophonic);
}
} // namespace

void SimpleSamplerComponentAudioProcessor::activatePatch (const PatchConfig* patch, Activation how)
{
    if (const auto* current = getCurrentPatch();
        how == Activation::select && current != nullptr && patch != nullptr && current->name == patch->name)
        return;

    // Nothing is published while the patch is built, but a state saved meanwhile names it.
    std::optional<NamedInStateWhileBuilt> named;

    if (patch != nullptr)
        named.emplace (*this, patch->name);

    // The audio thread lets go of the playing patch first: from the end of the block under way
    // nothing reads its samples or rings, so they can be unloaded and resized below while the
    // audio thread goes on rendering blocks (silent ones, with no patch to play).
    retireActivePatch();
    std::string missingSamples = "Samples not loaded:\n\n";

    if (! sampleBin.isReady())
    {
        report ({ "SampleBin", "Bin not ready setting patch." });
        return;
    }

    // No patch to activate (an empty patch list): the plug-in stays silent and usable.
    if (patch == nullptr)
        return;

    std::optional<LoadingError> failure;

    try
    {
        // Streaming loads still queued or running read through the readers about to be deleted
        // and write into rings about to be reused: the retired voices queue no more, and every
        // queued load is stale (its ring went back with its voice). The loader drops those and
        // finishes a running one before this goes on.
        if (sampleLoader != nullptr)
            sampleLoader->waitUntilIdle();

        sampleBin.unloadSamples();
        applyStreamingSettings (*patch, how);

        // The sounds and the sampler's key-group map point into the patch's own copy, so a
        // reload may replace the configuration while this patch still plays. The object keeps
        // it whether or not the patch turns out playable: its sounds live as long as it does.
        const auto config = std::make_shared<const PatchConfig> (*patch);
        auto next = std::make_unique<zp::ActivePatch>();
        next->config = config;
        next->serial = ++patchesBuilt;
        auto& sampler = next->sampler;

        if (const auto rate = playbackRate.load (std::memory_order_relaxed); rate > 0.0)
            sampler.setCurrentPlaybackSampleRate (rate);

        // Loading samples can take seconds; the audio thread does not wait for any of it.
        std::vector<XFadeSamplerSound::Ptr> sounds;
        sounds.reserve (config->sounds.size());
        auto anyIncomplete = false;
        auto maxLayers = 0;
        zp::SampleLoops loops (instrumentConfig.loops);

        for (const auto& soundConfig : config->sounds)
        {
            XFadeSamplerSound::Ptr sound (new XFadeSamplerSound (&soundConfig, sampleBin, missingSamples, &loops));

            if (sound->allSamplesFound())
            {
                maxLayers = std::max (maxLayers, sound->getNumLayers());
                sounds.push_back (sound);
            }
            else
            {
                anyIncomplete = true;
            }
        }

        if (! loops.getProblems().empty())
            report ({ "Loops", juce::String::fromUTF8 (loops.getProblems().c_str()) });

        for (auto& sound : sounds)
            sampler.addSound (sound.get());

        if (anyIncomplete)
        {
            // The complete sounds stay loaded, but with no patch the sampler plays none of them.
            publish (std::move (next));
            failure = LoadingError { "SampleBin is corrupted", juce::String::fromUTF8 (missingSamples.c_str()) };
        }
        else
        {
            if (how == Activation::select)
                writeSettings (parameters, *config);

            // The voice count comes from a downloaded file: none for a negative count, and at
            // most the engine's limit.
            const auto numVoices = juce::jlimit (0, zp::EngineConstants::maxVoices, config->numVoices);

            for (int i = 0; i < numVoices; ++i)
            {
                auto voice = std::make_unique<XFadeSamplerVoice> (sampler.getSettings(), &streamingRuntime, sampleLoader.get());
                voice->reserveLayerStates (maxLayers);
                sampler.addVoice (voice.release());
            }

            // Each layer of each voice has at most its ring's segments asked for while the loader
            // keeps up; no patch is published, so no voice queues while the queue is resized.
            if (sampleLoader != nullptr)
                sampleLoader->setCapacity (maxLoadRequests (numVoices, maxLayers,
                                                            streamingRuntime.getRingFrames() / std::max (1, streamingRuntime.getLoadFrames())));

            sampler.setPatch (config.get());
            // Blocks hand the sampler the parameters as they stand; until the first, it plays
            // with them as the activation leaves them.
            sampler.setSettings (zp::settingsFrom (parameters));
            next->playable = true;
            const auto& patches = instrumentConfig.patches;
            next->program = ! patches.empty() && patch >= patches.data() && patch < patches.data() + patches.size()
                              ? (int) (patch - patches.data()) : -1;
            lateLoadsAtActivation.store (streamingRuntime.getLateLoads(), std::memory_order_relaxed);
            publish (std::move (next));
        }
    }
    catch (const LoadingError& error)
    {
        failure = error;
    }
    catch (const std::bad_alloc&)
    {
        failure = LoadingError { {}, "Out of memory" };
    }

    if (failure.has_value())
        report (*failure);
}
