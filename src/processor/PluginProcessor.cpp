#include "PluginProcessor.h"

#include "editor/PluginEditor.h"

#include <cstdlib>
#include <ctime>

//==============================================================================
SimpleSamplerComponentAudioProcessor::SimpleSamplerComponentAudioProcessor()
    : SimpleSamplerComponentAudioProcessor (getModuleFolder(), getReporterForHost())
{
}

SimpleSamplerComponentAudioProcessor::SimpleSamplerComponentAudioProcessor (const juce::File& folderOfContainer,
                                                                            LoadingReporter* reporterToUse)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      sampler (&parameters)
{
    if (reporterToUse != nullptr)
        reporter = reporterToUse;

    parameters.clear();
    sampleLoader = std::make_unique<SampleLoader>();

    // The random round robin draws from the C library's generator.
    std::srand ((unsigned int) std::time (nullptr));

    currentProgram = -1;
    currentPatch = nullptr;
    pluginFolder = folderOfContainer;

    for (auto& p : parameters.create())
        addParameter (p.release());

    loadSampleBin();
    setCurrentProgram (0);
}

SimpleSamplerComponentAudioProcessor::~SimpleSamplerComponentAudioProcessor()
{
    {
        const juce::ScopedLock sl (sampler.getLock());
        sampler.clearVoices();
        sampler.clearSounds();
    }

    {
        const juce::ScopedLock sl (currentPatchLock);
        currentPatch = nullptr;
    }

    instrumentConfig.clear();
    uiConfig.clear();
    sampleLoader.reset();
}

//==============================================================================
const juce::String SimpleSamplerComponentAudioProcessor::getName() const
{
    return "Zantor_Perkal";
}

void SimpleSamplerComponentAudioProcessor::prepareToPlay (double sampleRate, int)
{
    sampler.setCurrentPlaybackSampleRate (sampleRate);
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

    // The voices add into the buffer. VST3 and LV2 hosts hand over their own buffers as they
    // are, holding whatever was there before (earlier blocks, even NaNs): every channel starts
    // silent, also on the path below that renders nothing.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), numSamples);

    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    // A patch change holds the sampler's lock while it swaps sounds and voices; the audio thread
    // never waits for it and renders this one block silent instead.
    const juce::ScopedTryLock tryLock (sampler.getLock());

    if (! tryLock.isLocked())
        return;

    // Offline the host does not wait for the loader: streamed frames that have not arrived are
    // read on the spot so the render is exact.
    sampleBin.setOfflineRendering (isNonRealtime());
    sampler.renderNextBlock (buffer, midi, 0, numSamples);

    // For the editor's status line; a relaxed store is enough for a number only shown.
    int sounding = 0;

    for (int i = 0; i < sampler.getNumVoices(); ++i)
        if (const auto* voice = sampler.getVoice (i); voice != nullptr && voice->isVoiceActive())
            ++sounding;

    activeVoices.store (sounding, std::memory_order_relaxed);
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

juce::AudioProcessorEditor* SimpleSamplerComponentAudioProcessor::createEditor()
{
    // The editor takes the current patch itself and follows patch changes through
    // getPatchChanges, on the message thread.
    auto* e = new SimpleSamplerComponentAudioProcessorEditor (*this, &uiConfig);
    e->background = &sampleBin.getBackgroundImage();
    e->background2x = doubleSizeBackground;
    return e;
}

std::unique_ptr<PatchConfig> SimpleSamplerComponentAudioProcessor::copyCurrentPatch() const
{
    const juce::ScopedLock sl (currentPatchLock);
    return currentPatch != nullptr ? std::make_unique<PatchConfig> (*currentPatch) : nullptr;
}

void SimpleSamplerComponentAudioProcessor::publishCurrentPatch (PatchConfig* patch)
{
    {
        const juce::ScopedLock sl (currentPatchLock);
        currentPatch = patch;
    }

    patchChanges.sendChangeMessage();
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
    const auto now = sampleBin.getLateLoads();
    const auto then = lateLoadsAtActivation.load (std::memory_order_relaxed);
    return now > then ? now - then : 0;
}

void SimpleSamplerComponentAudioProcessor::reportOutOfMemory()
{
    report ({ "Out of memory", "Try to free memory and reload" });
}

