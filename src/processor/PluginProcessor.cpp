#include "PluginProcessor.h"

#include <cstdlib>
#include <ctime>
#include <utility>

//==============================================================================
SimpleSamplerComponentAudioProcessor::SimpleSamplerComponentAudioProcessor()
    : SimpleSamplerComponentAudioProcessor (getModuleFolder(), getReporterForHost())
{
}

SimpleSamplerComponentAudioProcessor::SimpleSamplerComponentAudioProcessor (const juce::File& folderOfContainer,
                                                                            zp::LoadingReporter* reporterToUse)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    if (reporterToUse != nullptr)
        reporter = reporterToUse;

    parameters.clear();
    sampleLoader = std::make_unique<SampleLoader>();

    // The random round robin draws from the C library's generator.
    std::srand ((unsigned int) std::time (nullptr));

    currentProgram = -1;
    pluginFolder = folderOfContainer;

    for (auto& p : parameters.create())
        addParameter (p.release());

    loadSampleBin();
    setCurrentProgram (0);

    streamingSwitch = std::make_unique<zp::StreamingSwitch> (*parameters.dfd, [this] { holdSamplesAsSwitched(); });
}

SimpleSamplerComponentAudioProcessor::~SimpleSamplerComponentAudioProcessor()
{
    streamingSwitch.reset();

    {
        const juce::ScopedLock sl (activationLock);
        retireActivePatch();
    }

    instrumentConfig.clear();
    uiConfig.reset();
    sampleLoader.reset();
}

//==============================================================================
const juce::String SimpleSamplerComponentAudioProcessor::getName() const
{
    return "Zantor_Perkal";
}

void SimpleSamplerComponentAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Hosts do not render while they prepare; patches built later take the rate and the block
    // size from here.
    const juce::ScopedLock sl (activationLock);
    hostMidi.reserve (maximumExpectedSamplesPerBlock);
    announcedBlockSize.store (maximumExpectedSamplesPerBlock, std::memory_order_relaxed);

    // A new rate ends every note and lifts the pedals, as the sampler does. The pedals are the
    // audio thread's: it lifts them before its next block.
    if (playbackRate.exchange (sampleRate, std::memory_order_relaxed) != sampleRate)
        pedalsToLift.store (true, std::memory_order_release);

    if (auto* active = publication.get())
    {
        active->sampler.setCurrentPlaybackSampleRate (sampleRate);

        // Rings too short for a longer block or a lower rate than the activation planned for
        // would leave gaps: the patch is held again with rings for what the host announced.
        if (active->playable && streamingRuntime.isStreamingEnabled()
            && ! streamingRuntime.getPlan().covers (planFor (*active->config, streamingRuntime.getPreloadFrames(), streamingRuntime.getLoadFrames())))
            reholdActivePatch();
    }

    keyboardState.reset();
}

void SimpleSamplerComponentAudioProcessor::releaseResources()
{
    keyboardState.reset();
}

template <typename SampleType>
void SimpleSamplerComponentAudioProcessor::renderBlock (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    // The patch published last is the one this block plays, to its end; a program change on
    // another thread waits for that before it deletes anything of it.
    auto* const active = publication.pin();
    const struct Unpin { zp::PatchPublication& p; ~Unpin() { p.unpin(); } } unpin { publication };

    if (pedalsToLift.exchange (false, std::memory_order_acquire))
        sustainPedalsDown.fill (false);

    // The voices add into the buffer. VST3 and LV2 hosts hand over their own buffers as they
    // are, holding whatever was there before (earlier blocks, even NaNs): every channel starts
    // silent, also on the path below that renders nothing.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), numSamples);

    // Neither the keyboard state nor the sampler acts on anything but channel messages, and each
    // would copy a longer event onto the heap.
    hostMidi.keepChannelMessages (midi);
    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    programOfLastBlock.store (active != nullptr && active->playable ? active->program : -1,
                              std::memory_order_relaxed);

    if (active == nullptr)
    {
        activeVoices.store (0, std::memory_order_relaxed);
        return;
    }

    auto& sampler = active->sampler;

    // Only code outside the processor holds this lock (a test pinning the patch it checks); the
    // audio thread does not wait for it.
    const juce::ScopedTryLock tryLock (sampler.getLock());

    if (! tryLock.isLocked())
    {
        blocksNotRendered.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    // The pedals go down on the new patch's sampler under the lock already held (they take it
    // again); a block left silent above hands them on to the next one.
    if (active->serial != serialOfLastBlock)
    {
        serialOfLastBlock = active->serial;

        for (int channel = 1; channel <= (int) sustainPedalsDown.size(); ++channel)
            if (sustainPedalsDown[(size_t) channel - 1])
                sampler.handleSustainPedal (channel, true);
    }

    // Offline the host does not wait for the loader: streamed frames that have not arrived are
    // read on the spot so the render is exact.
    streamingRuntime.setOfflineRendering (isNonRealtime());

    // The block plays with the parameters as they stand now; what the engine changes in its own
    // copy (a key switch choosing a sound set) reaches the parameters once it has ended.
    zp::readSettings (parameters, blockSettings);
    blockSettings.tempoBpm = hostTempo();
    sampler.setSettings (blockSettings);
    sampler.renderNextBlock (buffer, midi, 0, numSamples);
    zp::writeChanges (sampler.takeChanges(), parameters);

    if (active->playable)
        followSustainPedals (midi);

    // For the editor's status line; a relaxed store is enough for a number only shown.
    int sounding = 0;

    for (int i = 0; i < sampler.getNumVoices(); ++i)
        if (const auto* voice = sampler.getVoice (i); voice != nullptr && voice->isVoiceActive())
            ++sounding;

    activeVoices.store (sounding, std::memory_order_relaxed);
}

void SimpleSamplerComponentAudioProcessor::followSustainPedals (const juce::MidiBuffer& midi) noexcept
{
    // The pressure controller, when pressure steers the layers, is no pedal to the sampler.
    const auto pressureController = parameters.pressureMode->getIndex() != (int) zp::PressureMode::velocity
                                        ? parameters.pressureController->getIndex() : -1;

    // Read from the bytes: a message object would copy a long system-exclusive one onto the heap.
    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 3 || (metadata.data[0] & 0xf0) != 0xb0)
            continue;

        const auto controller = (int) metadata.data[1];

        if (controller == 120 || controller == 123)   // all sound off, all notes off
            sustainPedalsDown.fill (false);
        else if (controller == 0x40 && pressureController != 0x40)
            sustainPedalsDown[(size_t) (metadata.data[0] & 0x0f)] = metadata.data[2] >= 64;
    }
}

double SimpleSamplerComponentAudioProcessor::hostTempo() const noexcept
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0 && *bpm < 10000.0)
                return *bpm;

    return 0.0;
}

void SimpleSamplerComponentAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    renderBlock (buffer, midi);
}

void SimpleSamplerComponentAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    renderBlock (buffer, midi);
}

double SimpleSamplerComponentAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool SimpleSamplerComponentAudioProcessor::acceptsMidi() const { return true; }
bool SimpleSamplerComponentAudioProcessor::producesMidi() const { return false; }
bool SimpleSamplerComponentAudioProcessor::hasEditor() const { return true; }

Sampler& SimpleSamplerComponentAudioProcessor::getSampler() noexcept
{
    auto* active = publication.get();
    return active != nullptr ? active->sampler : idleSampler;
}

const PatchConfig* SimpleSamplerComponentAudioProcessor::getCurrentPatch() const noexcept
{
    const auto* active = publication.get();
    return active != nullptr && active->playable ? active->config.get() : nullptr;
}

std::shared_ptr<const PatchConfig> SimpleSamplerComponentAudioProcessor::getPublishedPatch() const
{
    const juce::ScopedLock sl (publishedPatchLock);
    return publishedPatch;
}

void SimpleSamplerComponentAudioProcessor::publish (std::unique_ptr<zp::ActivePatch> next)
{
    {
        const juce::ScopedLock sl (publishedPatchLock);
        publishedPatch = next != nullptr && next->playable ? next->config : nullptr;
    }

    if (next != nullptr)
        next->sampler.setRetriggerLog (&retriggerLog);

    // Activation retires the playing patch before it builds the next one, so there is nothing
    // to take back here; should there be, it goes the same way.
    if (auto old = publication.replace (std::move (next)))
        old->sampler.stopAllVoices();

    patchChanges.sendChangeMessage();
}

SimpleSamplerComponentAudioProcessor::NamedInStateWhileBuilt::NamedInStateWhileBuilt (SimpleSamplerComponentAudioProcessor& owner,
                                                                                    const std::string& patchName)
    : processor (owner)
{
    const juce::ScopedLock sl (processor.publishedPatchLock);
    before = std::exchange (processor.patchBeingBuilt, patchName);
}

SimpleSamplerComponentAudioProcessor::NamedInStateWhileBuilt::~NamedInStateWhileBuilt()
{
    const juce::ScopedLock sl (processor.publishedPatchLock);
    processor.patchBeingBuilt = std::move (before);
}

std::optional<std::string> SimpleSamplerComponentAudioProcessor::getPatchNameForState() const
{
    const juce::ScopedLock sl (publishedPatchLock);

    if (patchBeingBuilt.has_value())
        return patchBeingBuilt;

    if (publishedPatch != nullptr)
        return publishedPatch->name;

    return std::nullopt;
}

void SimpleSamplerComponentAudioProcessor::retireActivePatch()
{
    // Its notes end where they are, as a switch always ended them, and its voices hand their
    // rings back to the pool before the pool is resized.
    publish (nullptr);
}

bool SimpleSamplerComponentAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

//==============================================================================
void SimpleSamplerComponentAudioProcessor::report (const LoadingError& error)
{
    {
        const juce::ScopedLock sl (warningsLock);

        if (warnings.size() < maxKeptWarnings)
            warnings.add (error.title + ": " + error.message);
    }

    reporter->report (error);
}

void SimpleSamplerComponentAudioProcessor::clearWarnings()
{
    const juce::ScopedLock sl (warningsLock);
    warnings.clear();
}

int SimpleSamplerComponentAudioProcessor::getNumWarnings() const
{
    const juce::ScopedLock sl (warningsLock);
    return warnings.size();
}

juce::StringArray SimpleSamplerComponentAudioProcessor::copyWarnings() const
{
    const juce::ScopedLock sl (warningsLock);
    return warnings;
}

std::uint64_t SimpleSamplerComponentAudioProcessor::getLateLoadsSinceActivation() const noexcept
{
    const auto now = streamingRuntime.getLateLoads();
    const auto then = lateLoadsAtActivation.load (std::memory_order_relaxed);
    return now > then ? now - then : 0;
}

void SimpleSamplerComponentAudioProcessor::reportOutOfMemory()
{
    report ({ "Out of memory", "Try to free memory and reload" });
}

