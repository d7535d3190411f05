/*
 * Carries a voice through a note, from its start to its release or immediate end. setNoteContext()
 * has to come before startNote(), which reads the overrides, pitch key and controls from the
 * context while it builds the layer states. stopNote() either starts the release, leaving
 * rendering to go on, or ends the note through stopNow(). A null sound marks the voice as idle for
 * rendering and the pitch wheel.
 */
#include "XFadeSamplerVoice.h"

#include "SampleLoop.h"
#include "XFadeSamplerSound.h"

#include <algorithm>

// A note's course: its start (layers, pitch, envelope and streaming each set up in their own
// file), its release and its end.

//==============================================================================
XFadeSamplerVoice::XFadeSamplerVoice (const zp::EngineSettings& engineSettings, zp::StreamingRuntime* streamingRuntime, SampleLoader* sampleLoader)
    : settings (engineSettings), streaming (streamingRuntime), loader (sampleLoader)
{
}

XFadeSamplerVoice::~XFadeSamplerVoice()
{
    releaseRings();
}

bool XFadeSamplerVoice::canPlaySound (juce::SynthesiserSound* s)
{
    return dynamic_cast<XFadeSamplerSound*> (s) != nullptr;
}

// Reserving here keeps push_back in startNote() from allocating while a sound has no more than
// numLayers layers. The envelope list only ever grows.
void XFadeSamplerVoice::reserveLayerStates (int numLayers)
{
    layerStates.reserve ((size_t) std::max (0, numLayers));

    if ((int) layerEnvelopes.size() < numLayers)
        layerEnvelopes.resize ((size_t) numLayers);
}

void XFadeSamplerVoice::setNoteContext (const zp::NoteContext& noteContext) noexcept
{
    layerIndex = -1;
    soundGain = 1.0f;
    velocity = 0.0f;
    note = -1;
    pickedUp = false;
    firstActiveLayer = 0;
    lastActiveLayer = 0;
    releaseOverride = -1.0f;
    context = noteContext;
}

void XFadeSamplerVoice::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound* s, int)
{
    // The rings must go back before the clear, because the layer states are what refer to them.
    releaseRings();
    layerStates.clear();
    playingLayers = 0;
    layerEnvelopesOn = false;
    sound = dynamic_cast<XFadeSamplerSound*> (s);

    if (sound == nullptr)
        return;

    const auto& config = sound->getConfig();
    takeStreamingSettings();

    layerIndex = sound->getLayerValue();
    note = midiNoteNumber;
    velocity = noteVelocity;
    pickedUp = false;

    // Only the pitch follows the context's key: with key 60 played and pitchNote 64, the steps are
    // computed for 64 while note stays 60.
    pitchKey = context.pitchNote.value_or (midiNoteNumber);
    const auto attackOverride = context.attackOverride;
    setUpEnvelope (config);

    const auto tuning = totalTuning();

    for (int i = 0; i < sound->getNumLayers(); ++i)
    {
        auto& layer = sound->getLayer (i);
        // The index counts the states built so far, not the layers: if layer 0 yields no state,
        // layer 1 is set up with index 0 again.
        auto* own = setUpLayerEnvelope (config, layer, attackOverride, layerStates.size());
        const auto offsetSeconds = context.offsetOverride >= 0.0f ? context.offsetOverride
                                                                  : (own != nullptr ? own : &envelope)->getOffset();

        if (LayerState state; makeLayerState (layer, tuning, offsetSeconds, state))
        {
            state.envelope = own;
            layerEnvelopesOn = layerEnvelopesOn || own != nullptr;
            layerStates.push_back (state);
        }
    }

    streamingOn = std::any_of (layerStates.begin(), layerStates.end(),
                               [] (const LayerState& state) { return state.ringBuffer != nullptr; });

    // A length of one sample makes the last frame equal the start position, so the first loads are
    // queued before any block is rendered.
    if (streamingOn)
        for (auto& state : layerStates)
            requestLoads (state, 1);

    // Until the sampler sets the weights, every layer sounds at weight 1.
    firstActiveLayer = layerStates.empty() ? -1 : 0;
    lastActiveLayer = (int) layerStates.size() - 1;
    countPlayingLayers();

    // The sound's pan comes from the configuration unchecked; beyond the ends it would turn one
    // side's phase over.
    soundPan = zp::VoiceOutput::Pan::of (config.pan);
    envelope.startEnvelope ((float) getSampleRate());
    modulator.noteOn (sound->getModulation(), getSampleRate(), settings.tempoBpm, midiNoteNumber, noteVelocity,
                      context.clockSeconds, context.controls);
    // The offset serves this note alone; a negative value hands the choice back to the envelopes.
    context.offsetOverride = -1.0f;
    releaseOverride = -1.0f;
    soundGain = sound->getGain();
}

void XFadeSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        // A sustain loop lasts only while the note is held; layers with other loop modes are left
        // as they are.
        for (auto& state : layerStates)
            if (state.loop != nullptr && state.loop->mode == zp::LoopMode::sustain)
                state.leaveLoop = true;

        modulator.noteOff();
        const auto playsOut = sound != nullptr && sound->playsOut();
        envelope.startRelease ((float) getSampleRate(), playsOut, releaseOverride);

        if (layerEnvelopesOn)
            releaseLayerEnvelopes (playsOut);

        releaseOverride = -1.0f;
        return;
    }

    stopNow();
}

// Also reached from beginBlock() once no layer is left playing. The layer states stay until the
// next startNote(), but their rings are handed back now.
void XFadeSamplerVoice::stopNow() noexcept
{
    sound = nullptr;
    layerIndex = -1;
    layerEnvelopesOn = false;
    clearCurrentNote();
    releaseRings();
    releaseOverride = -1.0f;
}

// The framework declares this pure virtual, so the empty body is required; the modulator is given
// the controls at the note's start instead.
void XFadeSamplerVoice::controllerMoved (int, int)
{
}

