#pragma once

#include "EngineConstants.h"
#include "NoteContext.h"
#include "SegmentEnvelope.h"
#include "StreamedFrameReader.h"
#include "VoiceOutput.h"

#include "samplebin/SampleFrames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

struct PluginParameters;
struct SampleEntry;
namespace zp { struct SampleLoop; }
struct SoundLayer;
class SampleLoader;
class XFadeSamplerSound;

/** The playing state of one velocity layer of a note; its frames are read through the
    StreamedFrameReader it is (from memory, and for a streamed sample from its ring). */
struct LayerState : zp::StreamedFrameReader
{
    /** Read position in frames, in fixed point with 32 fraction bits. Adding a step is exact, so
        a long note keeps its pitch (in float, every step rounds to the position's own precision,
        which bends the pitch by tens of cents a few seconds in) and the output never depends on
        how the host splits its blocks. */
    std::uint64_t position = 0;
    int length = 0;                 ///< frames the layer can play
    float increment = 1.0f;         ///< frames advanced per output sample
    float layerGain = 1.0f;         ///< the layer's own gain (linear)
    float weight = 1.0f;            ///< cross-fade weight
    bool playing = false;           ///< not yet at its end
    float velocityRangeFrom = 0.0f;
    float velocityRangeTo = 0.0f;
    float xFadeVelocityTo = 0.0f;

    /** The loop the layer plays (frames then point at its rendered frames), null once it plays
        straight on. */
    const zp::SampleLoop* loop = nullptr;
    bool leaveLoop = false;         ///< a sustain loop whose note was released

    /** Samples the layer can play from here without reaching its last frame (a cached bound,
        0 when it must be worked out again). */
    int safeSamples = 0;

    static constexpr double fixedOne = 4294967296.0;   ///< one frame in fixed point

    /** Whole frames as a fixed-point position. */
    static std::uint64_t fixedFrames (std::int64_t frames) noexcept { return (std::uint64_t) frames << 32; }

    /** The position in frames (fractional). */
    double positionInFrames() const noexcept { return (double) position / fixedOne; }

    /** The frame the position is in. */
    std::int64_t wholeFrame() const noexcept { return (std::int64_t) (position >> 32); }

    /** The increment in fixed point, rounded to the nearest step. A step of more than 2^30
        frames ends any layer at once, so larger ones are held there and a position (below 2^63)
        plus a step never overflows. */
    std::uint64_t fixedStep() const noexcept
    {
        return (std::uint64_t) (std::min ((double) increment, 1073741824.0) * fixedOne + 0.5);
    }
};

/** Plays one note of an XFadeSamplerSound: every velocity layer at once, each from the sample its
    round robin picks, resampled by linear interpolation, weighted by the velocity cross-fade,
    shaped by the envelope and the sound's, key group's and patch's gain and pan.

    Everything runs on the audio thread under the sampler's lock. After the first notes nothing
    here allocates: the layer states keep their capacity and the scratch buffers are members.
*/
class XFadeSamplerVoice final : public juce::SynthesiserVoice
{
public:
    /** None of the three is owned; all must outlive the voice. */
    XFadeSamplerVoice (PluginParameters* parameters, zp::StreamingRuntime* streaming, SampleLoader* loader);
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

    /** The streaming values this note uses: the parameters', limited to what the container's
        preloaded frames and the ring hold (each ring limits the lead further to its length less
        a segment). */
    int getPreloadFrames() const noexcept { return preloadFrames; }
    int getLoadFrames() const noexcept { return loadFrames; }
    int getLoadAtFramesLeft() const noexcept { return loadAtFramesLeft; }

private:
    struct BlockOutput
    {
        zp::VoiceOutput output;
        float rate = 44100.0f;
    };

    bool beginBlock (juce::AudioBuffer<float>&, int startSample, int numSamples, BlockOutput&) noexcept;
    bool finishChunk (BlockOutput&, int numSamples, int layersEnd) noexcept;
    LayerState* singleWholeLayer() noexcept;
    /** Sets up one layer of the starting note: picks its sample (moving the round robin on), its
        step, start and loop, and a ring for a streamed sample. False when the layer stays out. */
    bool makeLayerState (SoundLayer&, float tuning, float offsetSeconds, LayerState&) noexcept;
    float totalTuning() const noexcept;
    float incrementFor (const SampleEntry&, float bend, float tuning) const noexcept;
    void stopNow() noexcept;
    void releaseRings() noexcept;
    void countPlayingLayers() noexcept;
    void requestStreamingLoads (int numSamples) noexcept;
    void requestLoads (LayerState&, int numSamples) noexcept;
    int mixLayers (int numSamples) noexcept;
    int mixGroup (int first, int count, int numSamples, bool accumulate) noexcept;
    int mixSingleLayer (LayerState&, int from, int numSamples) noexcept;
    int mixLoopLayer (LayerState&, int numSamples, float weight) noexcept;

    PluginParameters* parameters;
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

    float mixWeight = 1.0f;   // weight the output stage applies to the mix
    alignas (16) std::array<float, zp::EngineConstants::renderChunk> mix {};
    alignas (16) std::array<float, zp::EngineConstants::renderChunk> levels {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XFadeSamplerVoice)
};
