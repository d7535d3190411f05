#pragma once

#include "ActivePatch.h"
#include "HostMidi.h"
#include "LoadingError.h"
#include "PluginParameters.h"
#include "RetriggerReporter.h"
#include "SettingsFromParameters.h"
#include "StreamingSwitch.h"

#include "config/InstrumentConfig.h"
#include "engine/SampleLoader.h"
#include "engine/Sampler.h"
#include "engine/StreamingRuntime.h"
#include "samplebin/SampleBin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class UiConfig;

/** The object the host talks to: owns the parameters, the container, both configurations, the
    active patch and the streaming thread, and renders the audio. */
class SimpleSamplerComponentAudioProcessor : public juce::AudioProcessor
{
public:
    /** As the host creates it: the container is looked for next to the plug-in's own module. */
    SimpleSamplerComponentAudioProcessor();

    /** With the container folder and the place where loading failures go chosen by the caller
        (tools and tests). A null reporter uses the default one. */
    SimpleSamplerComponentAudioProcessor (const juce::File& folderOfContainer, zp::LoadingReporter* reporter);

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
    /** The sampler of the active patch (an idle one without sounds when none is active). Only for
        the thread that changes programs: another activation deletes it. */
    Sampler& getSampler() noexcept;
    SampleBin& getSampleBin() noexcept { return sampleBin; }
    /** The container's streaming settings, ring pool and counters. */
    zp::StreamingRuntime& getStreamingRuntime() noexcept { return streamingRuntime; }
    InstrumentConfig& getInstrumentConfig() noexcept { return instrumentConfig; }
    /** The editor's layout, read with the configuration (the editor's side knows what is in it). */
    UiConfig& getUiConfig() noexcept { return *uiConfig; }
    /** The container's background at twice its size, checked against the background, or null. */
    const juce::Image* getDoubleSizeBackground() const noexcept { return doubleSizeBackground; }
    /** The active patch's configuration, or null. Only for the thread that changes programs. */
    const PatchConfig* getCurrentPatch() const noexcept;

    /** The configuration of the patch last published to the audio thread, or null when none is
        active. Safe on any thread: the editor takes it on the message thread while a host may
        change programs on another, and may keep it after the patch is gone. */
    std::shared_ptr<const PatchConfig> getPublishedPatch() const;

    /** Tells its listeners, on the message thread, that the active patch may have changed. Hosts
        switch programs and restore states on threads of their own, so the processor never calls
        the editor itself: the editor listens and takes the patch with getPublishedPatch. */
    juce::ChangeBroadcaster& getPatchChanges() noexcept { return patchChanges; }

    /** Voices that sounded at the end of the last rendered block (the audio thread writes it). */
    int getActiveVoiceCount() const noexcept { return activeVoices.load (std::memory_order_relaxed); }

    /** The program the last block was rendered with, -1 for none (the audio thread writes it). */
    int getProgramOfLastBlock() const noexcept { return programOfLastBlock.load (std::memory_order_relaxed); }

    /** Blocks left silent because a thread outside the processor held the active sampler's lock
        (tests and tools pin a patch that way). A program change never takes that lock. */
    std::uint64_t getBlocksNotRendered() const noexcept { return blocksNotRendered.load (std::memory_order_relaxed); }

    /** The St Retrigger lines noted by the audio thread; the message thread writes them to the
        logger (a caller may write the pending ones at once with writePendingLines). */
    zp::RetriggerLog& getRetriggerLog() noexcept { return retriggerLog; }

    /** Channel messages of the host's taken out with the other events of a block that held
        more than there was room for (the room follows the block size given to prepareToPlay). */
    std::uint64_t getMidiEventsDropped() const noexcept { return hostMidi.getEventsDropped(); }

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

    /** Holds the active patch's samples the way the streaming switch ("dfd") now shows, streamed
        or whole, when they are held the other way: the patch is built again with its streaming
        settings taken from the parameters, and every parameter keeps its value. Its notes end.
        Any thread but the audio thread; after the switch moves, a thread of the processor's own
        calls it. Failures are reported. */
    void holdSamplesAsSwitched();

    /** Returns once every move of the streaming switch made before the call holds the samples
        the way it shows. Not on the audio thread. */
    void waitUntilSwitchApplied();

    /** Re-reads the user-interface configuration and rebuilds the open editor (button "Rel.UI").
        Failures are reported. */
    void reloadUi();

    /** The folder of the module this code was loaded from, resolved once when it was loaded. */
    static juce::File getModuleFolder();

    /** The reporter the hosting process calls for, or null for the default one. */
    static zp::LoadingReporter* getReporterForHost();

private:
    void report (const LoadingError& error);
    // Loading chain: each step throws LoadingError; the operation the host or the user
    // triggered reports it.
    bool loadSampleBin();
    void loadPatchConfiguration();
    void loadUiConfiguration();
    /** How an activation treats the patch: a program change writes the patch's settings into
        the parameters (and does nothing for the patch already active); holding the active
        patch's samples again builds it afresh from the parameters as they are. */
    enum class Activation
    {
        select,
        rehold
    };

    /** Builds the patch's sampler away from the audio thread and publishes it. Call it holding
        activationLock. */
    void activatePatch (const PatchConfig* patch, Activation how = Activation::select);

    /** Sets the container's streaming settings for the patch about to be built: the patch's own
        on a program change, the parameters' on a re-hold; the rings sized for the host's longest
        block and the highest pitch the patch's streamed samples reach. */
    void applyStreamingSettings (const PatchConfig& patch, Activation how);

    /** The streaming plan the active patch would need now (the host's block and rate, the
        parameters' lead). */
    zp::StreamingPlan planFor (const PatchConfig& patch, int preloadFrames, int loadFrames);

    /** Builds the active patch again with the parameters as they are. Call it holding
        activationLock. */
    void reholdActivePatch();

    /** Hands a built patch to the audio thread and tells the listeners. */
    void publish (std::unique_ptr<zp::ActivePatch> next);

    /** Takes the active patch away from the audio thread, stops its voices and deletes it: from
        then on nothing reads its samples or rings. */
    void retireActivePatch();

    /** For as long as it lives, a saved state names this patch, whatever is published; then the
        published patch decides again. Nests. */
    class NamedInStateWhileBuilt
    {
    public:
        NamedInStateWhileBuilt (SimpleSamplerComponentAudioProcessor& owner, const std::string& patchName);
        ~NamedInStateWhileBuilt();

    private:
        SimpleSamplerComponentAudioProcessor& processor;
        std::optional<std::string> before;
        JUCE_DECLARE_NON_COPYABLE (NamedInStateWhileBuilt)
    };

    /** The name a saved state gives: the patch being built, else the published playable one. */
    std::optional<std::string> getPatchNameForState() const;

    /** pluginFolder + "/Zantor_Perkal" + extension: the container and its loose overrides. */
    juce::String pathNextToContainer (const juce::String& extension) const;

    template <typename SampleType>
    void renderBlock (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi);
    /** The tempo the host's play head gives for this block, 0 when it gives none. */
    double hostTempo() const noexcept;

    /** Notes the sustain pedals the block's events leave down, as the sampler reads them. */
    void followSustainPedals (const juce::MidiBuffer& midi) noexcept;

    //==============================================================================
    juce::MidiKeyboardState keyboardState;
    juce::File pluginFolder;
    SampleBin sampleBin;
    // The voices hold its rings: it outlives the samplers, and goes before the container.
    zp::StreamingRuntime streamingRuntime { sampleBin };
    InstrumentConfig instrumentConfig;
    struct UiConfigDeleter { void operator() (UiConfig*) const noexcept; };
    static std::unique_ptr<UiConfig, UiConfigDeleter> makeUiConfig();
    std::unique_ptr<UiConfig, UiConfigDeleter> uiConfig = makeUiConfig();
    const juce::Image* doubleSizeBackground = nullptr;   // into sampleBin's pictures
    std::shared_ptr<const PatchConfig> publishedPatch;
    // The patch a program change or reload is building. Nothing is published meanwhile (the old
    // patch goes first, and a build can take seconds), yet a state saved then must name it, or
    // the project reopens on another program.
    std::optional<std::string> patchBeingBuilt;
    juce::CriticalSection publishedPatchLock;   // held for the moment of copying either
    juce::ChangeBroadcaster patchChanges;

    // Program changes, state restores and reloads come from the host's threads and the message
    // thread; one at a time builds and publishes. The audio thread never takes it.
    juce::CriticalSection activationLock;
    // Set by whichever thread the host changes programs on; the editor reads it on the message thread.
    std::atomic<int> currentProgram { -1 };
    std::atomic<int> activeVoices { 0 };
    std::atomic<int> programOfLastBlock { -1 };
    std::atomic<std::uint64_t> blocksNotRendered { 0 };
    std::atomic<double> playbackRate { 0.0 };
    std::atomic<int> announcedBlockSize { 0 };   // the largest block prepareToPlay announced last
    std::uint64_t patchesBuilt = 0;   // under activationLock

    // The audio thread's own: a pedal held down across a program change still holds the notes
    // of the next patch, as it did when one sampler played every patch.
    std::uint64_t serialOfLastBlock = 0;
    std::array<bool, 16> sustainPedalsDown {};
    zp::HostMidi hostMidi;   // the audio thread's, sized by prepareToPlay
    // Set by prepareToPlay for a new rate, taken by the next block, which lifts the pedals: the
    // flag is all that passes (release/acquire, though nothing else depends on it).
    std::atomic<bool> pedalsToLift { false };
    std::atomic<std::uint64_t> lateLoadsAtActivation { 0 };
    juce::StringArray warnings;
    juce::CriticalSection warningsLock;   // reports come from the threads that load or change programs
    PluginParameters parameters;
    zp::EngineSettings blockSettings;   // the audio thread's, read from the parameters each block
    std::unique_ptr<SampleLoader> sampleLoader;

    // Every published sampler notes its retriggers here; the reporter writes them out.
    zp::RetriggerLog retriggerLog;
    zp::RetriggerReporter retriggerReporter { retriggerLog };

    // After everything its voices point to, so that it goes first.
    Sampler idleSampler;
    zp::PatchPublication publication;

    zp::AlertLoadingReporter defaultReporter;
    zp::LoadingReporter* reporter = &defaultReporter;

    // Made once the first patch is active and stopped first: it re-holds patches.
    std::unique_ptr<zp::StreamingSwitch> streamingSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSamplerComponentAudioProcessor)
};
