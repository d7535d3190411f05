#pragma once

#include "LoadingError.h"
#include "PluginParameters.h"

#include "config/InstrumentConfig.h"
#include "editor/UiConfig.h"
#include "engine/SampleLoader.h"
#include "engine/Sampler.h"
#include "samplebin/SampleBin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class SimpleSamplerComponentAudioProcessorEditor;

/** The object the host talks to: owns the parameters, the container, both configurations, the
    sampler and the streaming thread, and renders the audio. */
class SimpleSamplerComponentAudioProcessor : public juce::AudioProcessor
{
public:
    /** As the host creates it: the container is looked for next to the plug-in's own module. */
    SimpleSamplerComponentAudioProcessor();

    /** With the container folder and the place where loading failures go chosen by the caller
        (tools and tests). A null reporter uses the default one. */
    SimpleSamplerComponentAudioProcessor (const juce::File& folderOfContainer, LoadingReporter* reporter);

    ~SimpleSamplerComponentAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    PluginParameters& getPluginParameters() noexcept { return parameters; }
    Sampler& getSampler() noexcept { return sampler; }
    SampleBin& getSampleBin() noexcept { return sampleBin; }
    InstrumentConfig& getInstrumentConfig() noexcept { return instrumentConfig; }
    UiConfig& getUiConfig() noexcept { return uiConfig; }
    /** The container's background at twice its size, checked against the background, or null. */
    const juce::Image* getDoubleSizeBackground() const noexcept { return doubleSizeBackground; }
    const PatchConfig* getCurrentPatch() const noexcept { return currentPatch; }

    /** A copy of the active patch, or null when none is active. Safe on any thread: the editor
        pulls it on the message thread while a host may change programs on another. */
    std::unique_ptr<PatchConfig> copyCurrentPatch() const;

    /** Tells its listeners, on the message thread, that the active patch may have changed. Hosts
        switch programs and restore states on threads of their own, so the processor never calls
        the editor itself: the editor listens and pulls the patch with copyCurrentPatch. */
    juce::ChangeBroadcaster& getPatchChanges() noexcept { return patchChanges; }

    /** Voices that sounded at the end of the last rendered block (the audio thread writes it). */
    int getActiveVoiceCount() const noexcept { return activeVoices.load (std::memory_order_relaxed); }

    /** Streamed blocks that arrived too late since the current patch was activated. */
    std::uint64_t getLateLoadsSinceActivation() const noexcept;

    /** The loading problems reported since the container was loaded or the configuration
        reloaded, oldest first ("title: message"), at most maxKeptWarnings. Any thread. */
    juce::StringArray copyWarnings() const;
    static constexpr int maxKeptWarnings = 100;
    void clearWarnings();
    int getNumWarnings() const;

    /** Shows the out-of-memory warning of a program change (the editor's patch update is one). */
    void reportOutOfMemory();
    const juce::File& getPluginFolder() const noexcept { return pluginFolder; }

    /** Re-reads the patch configuration and re-activates the active patch by name (button
        "Rel.Conf"). Failures are reported. */
    void reloadPatches();

    /** Re-reads the user-interface configuration and rebuilds the open editor (button "Rel.UI").
        Failures are reported. */
    void reloadUi();

    /** The folder of the module this code was loaded from, resolved once when it was loaded. */
    static juce::File getModuleFolder();

    /** The reporter the hosting process calls for, or null for the default one. */
    static LoadingReporter* getReporterForHost();

private:
    void report (const LoadingError& error);
    // Loading chain: each step throws LoadingError; the operation the host or the user
    // triggered reports it.
    bool loadSampleBin();
    void loadPatchConfiguration();
    void loadUiConfiguration();
    void activatePatch (PatchConfig* patch);

    /** Sets currentPatch under its lock and tells the listeners. */
    void publishCurrentPatch (PatchConfig* patch);

    /** Stops the voices and takes the sounds and the patch out of the sampler, under its lock. */
    void detachSamplerFromConfiguration();

    /** pluginFolder + "/Zantor_Perkal" + extension: the container and its loose overrides. */
    juce::String pathNextToContainer (const juce::String& extension) const;

    template <typename SampleType>
    void renderBlock (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi);

    //==============================================================================
    juce::MidiKeyboardState keyboardState;
    juce::File pluginFolder;
    Sampler sampler;
    SampleBin sampleBin;
    InstrumentConfig instrumentConfig;
    UiConfig uiConfig;
    const juce::Image* doubleSizeBackground = nullptr;   // into sampleBin's pictures
    PatchConfig* currentPatch = nullptr;
    juce::CriticalSection currentPatchLock;   // held by writers of currentPatch and by copiers
    juce::ChangeBroadcaster patchChanges;
    // Set by whichever thread the host changes programs on; the editor reads it on the message thread.
    std::atomic<int> currentProgram { -1 };
    std::atomic<int> activeVoices { 0 };
    std::atomic<std::uint64_t> lateLoadsAtActivation { 0 };
    juce::StringArray warnings;
    juce::CriticalSection warningsLock;   // reports come from the threads that load or change programs
    PluginParameters parameters;
    std::unique_ptr<SampleLoader> sampleLoader;

    AlertLoadingReporter defaultReporter;
    LoadingReporter* reporter = &defaultReporter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSamplerComponentAudioProcessor)
};
