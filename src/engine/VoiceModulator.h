#pragma once

#include "ControlClock.h"
#include "Lfo.h"
#include "ModEnvelope.h"
#include "ModulationRoutes.h"
#include "VoiceFilter.h"
#include "VoiceModulation.h"

#include <array>
#include <cstdint>

namespace zp
{

/** One voice's filter, modulation envelope and LFOs while a note plays.

    Everything that moves (the envelope's and LFOs' values, the cutoff and the filter's
    coefficients, the pitch factor, the gain and pan targets) is worked out at the control clock's
    points, counted from the note's start, so a note renders the same bits at any block size. The
    voice cuts its chunks at those points, asks update() at each and filters each chunk's mix. Gain
    and pan ramp linearly from one point's value to the next across the interval, so they do not
    step audibly. */
class VoiceModulator
{
public:
    /** Starts a note with the sound's modulation; key and velocity (0..1) place the cutoff,
        clockSeconds is the sampler's clock at the note, which free-running LFOs take their phase
        from. */
    void noteOn (const VoiceModulation&, double sampleRate, double tempoBpm, int key, float velocity,
                 double clockSeconds, const ChannelControls* controls = nullptr) noexcept;
    void noteOff() noexcept;

    /** Off when the note's sound has no modulation: the voice renders as without it. */
    bool isOn() const noexcept { return modulation != nullptr; }
    bool movesPitch() const noexcept { return modulation->movesPitch; }

    /** Whether the mix must be cut at every control point: the pitch moves the layers' steps
        there, or the gain and pan ramps start there. A filter alone takes its new coefficients
        between the runs of a whole chunk (filterChunk()). */
    bool cutsChunks() const noexcept { return modulation->movesPitch || modulation->movesGain || modulation->movesPan; }

    /** Samples the next chunk may take so that it ends at the next update point at the latest. */
    int chunkLength (int numSamples) const noexcept { return clock.samplesUntilUpdate (numSamples); }
    bool isUpdateDue() const noexcept { return clock.isUpdateDue(); }

    /** The control step at an update point: the new values, the filter's coefficients. tempoBpm
        is the host's (0 when unknown). */
    void update (double tempoBpm) noexcept;

    /** The factor every layer's step is multiplied by, 2^(cents / 1200), 1 without pitch
        modulation. */
    float getPitchFactor() const noexcept { return pitchFactor; }

    /** Filters a chunk's mix in place (no further than the next update point). */
    void filter (float* mix, int numSamples) noexcept
    {
        if (modulation->filter.on)
            voiceFilter.process (mix, numSamples);
    }

    /** With chunks not cut (cutsChunks() false): filters a whole chunk, updating at each control
        point inside it and moving on past it. */
    void filterChunk (float* mix, int numSamples, double tempoBpm) noexcept
    {
        clock.render (numSamples, [&] { update (tempoBpm); },
                      [&] (int start, int length)
                      {
                          voiceFilter.process (mix + start, length);
                          advanceSources (length);
                      });
    }

    bool shapesLevels() const noexcept { return modulation->movesGain || modulation->movesPan; }
    bool movesPan() const noexcept { return modulation->movesPan; }

    /** Multiplies levels by the gain ramp and, with pan modulation, writes the ramps' left and
        right factors times the levels into left and right. */
    void shapeLevels (float* levels, float* left, float* right, int numSamples) const noexcept;

    /** Moves the clock, the envelope and the LFOs on past a rendered chunk. */
    void advance (int numSamples) noexcept
    {
        clock.advance (numSamples);
        advanceSources (numSamples);
    }

    /** What the sound's routes add to each target now, from the sources' current values. */
    modulationroutes::Sums evaluateRoutes() const noexcept;

private:
    float routeSource (const ModulationConfig::Route&) const noexcept;

    void advanceSources (int numSamples) noexcept
    {
        if (modulation->envelope.on)
            envelope.advance (numSamples);

        for (int i = 0; i < numActiveLfos; ++i)
            lfos[(size_t) activeLfos[i]].advance (numSamples);
    }

    const VoiceModulation* modulation = nullptr;
    ControlClock clock;
    VoiceFilter voiceFilter;
    ModEnvelope envelope;
    std::array<Lfo, ModulationConfig::numLfos> lfos;
    std::array<int, ModulationConfig::numLfos> activeLfos {};   // the indices of those on
    int numActiveLfos = 0;

    double rate = 44100.0;
    float baseCutoffCents = 0.0f;   // key and velocity tracking
    float appliedCutoffCents = 0.0f;   // what the filter's coefficients were worked out for
    float appliedResonanceDb = 0.0f;
    const ChannelControls* controls = nullptr;
    int noteKey = 60;
    float noteVelocity = 0.0f;
    float pitchFactor = 1.0f;

    // Gain and pan ramps: the value at the last point and the step per sample towards the next.
    float gainFrom = 1.0f, gainStep = 0.0f;
    float panFrom = 0.0f, panStep = 0.0f;
    float gainTarget = 1.0f, panTarget = 0.0f;
    bool firstUpdate = true;

    JUCE_LEAK_DETECTOR (VoiceModulator)
};

} // namespace zp
