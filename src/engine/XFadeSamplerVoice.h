#pragma once

#include "EngineConstants.h"
#include "EngineSettings.h"
#include "LayerState.h"
#include "NoteContext.h"
#include "SegmentEnvelope.h"
#include "VoiceModulator.h"
#include "VoiceOutput.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

struct SampleEntry;
struct SoundConfig;
struct SoundLayer;
class SampleLoader;
class XFadeSamplerSound;

/** Plays one note of an XFadeSamplerSound: every velocity layer at once, each from the sample its
    round robin picks, resampled by linear interpolation, weighted by the velocity cross-fade,
    shaped by the envelope and the sound's, key group's and patch's gain and pan.

    Everything runs on the audio thread under the sampler's lock. After the first notes nothing
    here allocates: the layer states keep their capacity and the scratch buffers are members.
*/
class XFadeSamplerVoice final : public juce::SynthesiserVoice
{
public:
    /** None of the three is owned; all must outlive the voice. The settings are those of the
        sampler that plays the voice (Sampler::getSettings()), read as they stand at each use. */
    XFadeSamplerVoice (const zp::EngineSettings& settings, zp::StreamingRuntime* streaming, SampleLoader* loader);
    ~XFadeSamplerVoice() override;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;

    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;

    /** Sets each layer's cross-fade weight from a level in 0..1 (the velocity, or the pressure
        controller) and the active layer range. */
    void setLayerWeights (float level) noexcept;

    /** Whether the voice plays a single layer held in memory, which renderPair can render side by
        side with another such voice. */
    bool canRenderPaired() noexcept;

    /** Renders two voices into the buffer exactly as a then b would render alone, interleaving
        their inner loops where both play a single layer from memory. */
    static void renderPair (XFadeSamplerVoice& a, XFadeSamplerVoice& b, juce::AudioBuffer<float>& outputBuffer,
                            int startSample, int numSamples);

    /** Clears the per-note values and takes the note's context; the sampler calls it before it
        starts this voice. */
    void setNoteContext (const zp::NoteContext&) noexcept;

    /** Makes room for this many layer states so that later notes never allocate. */
    void reserveLayerStates (int numLayers);

    //==============================================================================
    // Set by the sampler while the note sounds.

    float releaseOverride = -1.0f;               ///< release time for the next release, -1 unset
    bool pickedUp = false;                       ///< relative pressure has taken over this note

    //==============================================================================
    XFadeSamplerSound* getSound() const noexcept { return sound; }
    const zp::NoteContext& getNoteContext() const noexcept { return context; }
    int getLayerIndex() const noexcept { return layerIndex; }
    int getNote() const noexcept { return note; }
    float getVelocity() const noexcept { return velocity; }
    float getVelocityGain() const noexcept { return velocityGain; }
    int getFirstActiveLayer() const noexcept { return firstActiveLayer; }
    int getLastActiveLayer() const noexcept { return lastActiveLayer; }
    int getNumPlayingLayers() const noexcept { return playingLayers; }
    const std::vector<LayerState>& getLayerStates() const noexcept { return layerStates; }
    const SegmentEnvelope& getEnvelope() const noexcept { return envelope; }
    bool isEnvelopeReleased() const noexcept { return envelope.isReleased(); }

    /** The key whose pitch the running note plays (the context's pitchNote, else its key). */
    int getPitchKey() const noexcept { return pitchKey; }

    /** The streaming values this note uses: the settings', limited to what the container's
        preloaded frames and the ring hold (each ring limits the lead further to its length less
        a segment). */
    int getPreloadFrames() const noexcept { return preloadFrames; }
    int getLoadFrames() const noexcept { return loadFrames; }
    int getLoadAtFramesLeft() const noexcept { return loadAtFramesLeft; }

private:
    // Rendering (VoiceRendering.cpp): a block in chunks, each mixed from the layers, then shaped
    // by the envelope and added to the output by the output stage.
    struct BlockOutput
    {
        zp::VoiceOutput output;
        float rate = 44100.0f;
    };

    bool beginBlock (juce::AudioBuffer<float>&, int startSample, int numSamples, BlockOutput&) noexcept;
    bool finishChunk (BlockOutput&, int numSamples, int layersEnd) noexcept;
    /** The voice's filter on the chunk's mix and its moving gain and pan on the levels. */
    void modulateChunk (int numSamples, bool& constantLevels, float constantLevel) noexcept;
    /** Adds count samples of the mix, shaped by the levels, to the output, and moves on a chunk
        of numSamples, or stops the voice when it has ended; false when it has. */
    bool addChunk (BlockOutput& out, int numSamples, int count, bool ended, float weight, bool constantLevels,
                   float constantLevel) noexcept
    {
        // Inline: every chunk of every voice ends here.
        if (modulator.isOn() && modulator.movesPan())
            out.output.addPanned (mix.data(), weight, levelsLeft.data(), levelsRight.data(), count);
        else
            out.output.add (mix.data(), weight, levels.data(), constantLevels, constantLevel, count);

        if (ended)
        {
            stopNow();
            return false;
        }

        out.output.advance (numSamples);
        return true;
    }
    LayerState* singleWholeLayer() noexcept;
    int mixLayers (int numSamples) noexcept;
    int mixGroup (int first, int count, int numSamples, bool accumulate) noexcept;
    int mixSingleLayer (LayerState&, int from, int numSamples) noexcept;
    int mixLoopLayer (LayerState&, int numSamples, float weight) noexcept;

    /** One chunk mixed and shaped, then added to the output; false when the voice has ended. */
    bool renderChunk (BlockOutput& out, int numSamples) noexcept
    {
        return layerEnvelopesOn ? renderOwnEnvelopeChunk (out, numSamples) : finishChunk (out, numSamples, mixLayers (numSamples));
    }

    // Layers with envelopes of their own (VoiceLayerEnvelopes.cpp): the layers on the voice's
    // envelope are mixed together and shaped by it, then each of the others is read alone,
    // shaped by its own and added.
    bool renderOwnEnvelopeChunk (BlockOutput&, int numSamples) noexcept;
    int mixSharedLayers (int numSamples, bool& anyLeft) noexcept;
    int readLayerAlone (LayerState&, int numSamples) noexcept;

    // Layer states (VoiceLayers.cpp).
    /** Sets up one layer of the starting note: picks its sample (moving the round robin on), its
        step, start and loop, and a ring for a streamed sample. False when the layer stays out. */
    bool makeLayerState (SoundLayer&, float tuning, float offsetSeconds, LayerState&) noexcept;
    void countPlayingLayers() noexcept;

    // Pitch (VoicePitch.cpp).
    float totalTuning() const noexcept;
    float incrementFor (const SampleEntry&, float bend, float tuning) const noexcept;
    /** Every layer's step: its own times the modulation's pitch factor (at a control point). */
    void applyPitchModulation() noexcept;

    // Modulation (VoiceRendering.cpp): the block in chunks cut at the modulator's control points.
    void renderModulated (BlockOutput&, int numSamples) noexcept;
    bool finishModulatedRuns (BlockOutput&, LayerState& layer, int numSamples) noexcept;

    // Envelope (VoiceEnvelope.cpp).
    /** The stages of the starting note: the sound's own where it gives them, else the settings'. */
    void setUpEnvelope (const SoundConfig&) noexcept;

    /** The envelope of a layer that gives stages of its own, set up and started from the
        voice's store of them (the slot is the index its state will take), or null when the
        layer follows the voice's envelope. */
    SegmentEnvelope* setUpLayerEnvelope (const SoundConfig&, const SoundLayer&, float attackOverride, size_t slot) noexcept;
    void releaseLayerEnvelopes (bool oneShot) noexcept;

    // Streaming (VoiceStreaming.cpp).
    /** The streaming values of the starting note, from the settings and the container. */
    void takeStreamingSettings() noexcept;
    void requestStreamingLoads (int numSamples) noexcept;
    void requestLoads (LayerState&, int numSamples) noexcept;
    void releaseRings() noexcept;

    void stopNow() noexcept;

    const zp::EngineSettings& settings;
    zp::StreamingRuntime* streaming;
    SampleLoader* loader;

    XFadeSamplerSound* sound = nullptr;
    zp::NoteContext context;
    int note = -1;
    int pitchKey = 0;
    float velocity = 0.0f;
    int layerIndex = -1;
    std::vector<LayerState> layerStates;
    int playingLayers = 0;
    float soundGain = 1.0f;
    zp::VoiceOutput::Pan soundPan;
    float velocityGain = 1.0f;
    int firstActiveLayer = 0;
    int lastActiveLayer = 0;
    bool streamingOn = false;   ///< some layer of the note plays through a ring
    int preloadFrames = 0;
    int loadFrames = 0;
    int loadAtFramesLeft = 0;

    SegmentEnvelope envelope;
    zp::VoiceModulator modulator;

    /** Envelopes for layers that give stages of their own, one per layer state (made when the
        layer states are reserved); only the layers of such notes use them. */
    std::vector<SegmentEnvelope> layerEnvelopes;
    bool layerEnvelopesOn = false;   ///< some layer of the note plays its own envelope

    float mixWeight = 1.0f;   // weight the output stage applies to the mix
    alignas (16) std::array<float, zp::EngineConstants::renderChunk> mix {};
    alignas (16) std::array<float, zp::EngineConstants::renderChunk> levels {};
    // The levels with the modulated pan's left and right factors in, for a voice whose pan moves.
    alignas (16) std::array<float, zp::EngineConstants::renderChunk> levelsLeft {};
    alignas (16) std::array<float, zp::EngineConstants::renderChunk> levelsRight {};

    // A layer read alone and its envelope's levels, for layers with envelopes of their own.
    alignas (16) std::array<float, zp::EngineConstants::renderChunk> layerMix {};
    alignas (16) std::array<float, zp::EngineConstants::renderChunk> layerLevels {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XFadeSamplerVoice)
};
