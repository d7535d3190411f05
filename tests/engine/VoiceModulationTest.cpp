// A voice's filter, modulation envelope and LFOs, heard through the real voice: the patch gives
// them, a note is played and rendered, and the audio is measured.

#include "EngineRig.h"

#include "support/AudioAnalysis.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using M = zp::ModulationConfig;

namespace
{
constexpr double rate = 44100.0;

float decibels (float ratio) { return 20.0f * std::log10 (ratio); }

/** One sound on every key (centre 60) playing the frames, with the patch's modulation. */
struct ModulatedRig : EngineRig
{
    ModulatedRig (const std::vector<float>& frames, const M& modulation, double tempo = 0.0, bool layerEnvelope = false)
    {
        addSample ("a", frames);
        auto& sound = addSound (0, 127, 60, { layer ({ "a" }) });

        if (layerEnvelope)
            sound.elements[0].envelope.releaseTime = 1.0f;   // the layer on an envelope of its own

        patch.modulation = modulation;
        settings.tempoBpm = tempo;
        build (2);
        settings.releaseT = 0.01f;
    }

    juce::AudioBuffer<float> play (int key, float velocity, int numSamples)
    {
        sampler.noteOn (1, key, velocity);
        return render (numSamples);
    }
};

M withFilter (M::FilterType type, int poles, float cutoff)
{
    M m;
    m.filter = M::Filter {};
    m.filter->type = type;
    m.filter->poles = poles;
    m.filter->cutoff = cutoff;
    return m;
}

/** Level in dB of the tone at hz, filtered by the modulation against unfiltered, over 200 periods
    of 441 Hz from 0.1 s (whole periods of every tone used here, so none leaks into another's). */
float gainAt (const std::vector<float>& frames, const M& modulation, int key, float velocity, double hz,
              bool layerEnvelope = false)
{
    ModulatedRig filtered (frames, modulation, 0.0, layerEnvelope), plain (frames, M {}, 0.0, layerEnvelope);
    const auto a = filtered.play (key, velocity, 26000), b = plain.play (key, velocity, 26000);
    const auto to = 0.1 + 200.0 / 441.0;
    return decibels (AudioAnalysis::amplitudeAt (a, 0, hz, 0.1, to, rate) / AudioAnalysis::amplitudeAt (b, 0, hz, 0.1, to, rate));
}

std::vector<float> twoTones (double low, double high)
{
    auto frames = testsupport::sine (low, rate, 60000, 0.25f);
    const auto upper = testsupport::sine (high, rate, 60000, 0.25f);

    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] += upper[i];

    return frames;
}

/** Semitones of the played tone (a sample at 441 Hz, key 60) between two times. */
double semitonesIn (const juce::AudioBuffer<float>& out, double from, double to)
{
    return AudioAnalysis::semitonesBetween (441.0, AudioAnalysis::estimateFrequency (out, 0, from, to, rate));
}
} // namespace

TEST (VoiceModulation, TheFilterCutsAndKeepsPartialsAsConfigured)
{
    // Partials at 441 Hz and 4410 Hz. The levels are the Butterworth filter's of that order at the
    // bilinear transform's frequency ratio, tan (pi f / rate) / tan (pi cutoff / rate): 0.440 and
    // 4.553 of a 1 kHz cutoff.
    const auto frames = twoTones (441.0, 4410.0);
    const struct { M::FilterType type; int poles; float cutoff; float lowDb, highDb; } cases[] {
        { M::FilterType::lowPass, 2, 1000.0f, -0.16f, -26.35f },
        { M::FilterType::lowPass, 4, 1000.0f, -0.01f, -52.67f },
        { M::FilterType::lowPass, 2, 20000.0f, 0.0f, 0.0f },
        { M::FilterType::highPass, 2, 1000.0f, -14.41f, -0.01f },
        { M::FilterType::highPass, 4, 1000.0f, -28.50f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string ((int) c.type) + " poles " + std::to_string (c.poles) + " at " + std::to_string (c.cutoff));
        const auto m = withFilter (c.type, c.poles, c.cutoff);
        EXPECT_NEAR (gainAt (frames, m, 60, 1.0f, 441.0), c.lowDb, 0.2f);
        EXPECT_NEAR (gainAt (frames, m, 60, 1.0f, 4410.0), c.highDb, 0.3f);
    }
}

TEST (VoiceModulation, ALayerWithItsOwnEnvelopeKeepsItAndIsFiltered)
{
    const auto frames = twoTones (441.0, 4410.0);

    // Filtered as a voice without one is.
    for (const auto& [type, poles, tone, expectedDb] : { std::tuple { M::FilterType::lowPass, 2, 4410.0, -26.35f },
                                                         std::tuple { M::FilterType::highPass, 4, 441.0, -28.50f } })
    {
        SCOPED_TRACE (std::to_string (poles) + " poles");
        EXPECT_NEAR (gainAt (frames, withFilter (type, poles, 1000.0f), 60, 1.0f, tone, true), expectedDb, 0.3f);
    }

    // Its own 1 s release still rings where the patch's 0.01 s one would be silent: an open filter
    // leaves the tail as it is without one.
    const auto tailAfterRelease = [&] (const M& modulation)
    {
        ModulatedRig rig (frames, modulation, 0.0, true);
        rig.play (60, 1.0f, 8820);
        rig.sampler.noteOff (1, 60, 0.0f, true);
        return AudioAnalysis::rms (rig.render (22050), 0, 0.2, 0.3, rate);
    };

    const auto plain = tailAfterRelease (M {});
    ASSERT_GT (plain, 0.05f);
    EXPECT_NEAR (decibels (tailAfterRelease (withFilter (M::FilterType::lowPass, 2, 20000.0f)) / plain), 0.0f, 0.1f);
}

TEST (VoiceModulation, KeyAndVelocityMoveTheCutoffByTheirCents)
{
    // The tone follows the key (441 Hz at key 60); a 2-pole low-pass at 441 Hz leaves -3 dB there,
    // a cutoff half an octave below the tone -7 dB and a whole octave below -12.3 dB.
    const auto frames = testsupport::sine (441.0, rate, 60000);
    const struct { float keyTrack; float velocityTrack; int key; float velocity; float expectedDb; } cases[] {
        { 0.0f, 0.0f, 60, 1.0f, -3.01f },
        { 0.0f, 0.0f, 72, 1.0f, -12.30f },
        { 100.0f, 0.0f, 72, 1.0f, -3.01f },
        { 50.0f, 0.0f, 72, 1.0f, -6.99f },
        { 0.0f, 1200.0f, 72, 1.0f, -3.01f },
        { 0.0f, 1200.0f, 72, 0.5f, -6.99f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("keyTrack " + std::to_string (c.keyTrack) + " velocityTrack " + std::to_string (c.velocityTrack)
                      + " key " + std::to_string (c.key) + " velocity " + std::to_string (c.velocity));
        auto m = withFilter (M::FilterType::lowPass, 2, 441.0f);
        m.filter->keyTrack = c.keyTrack;
        m.filter->velocityTrack = c.velocityTrack;
        const auto hz = 441.0 * std::pow (2.0, (c.key - 60) / 12.0);
        EXPECT_NEAR (gainAt (frames, m, c.key, c.velocity, hz), c.expectedDb, 0.3f);
    }
}

TEST (VoiceModulation, TheModulationEnvelopeMovesCutoffAndPitch)
{
    // Held at 1 for 0.3 s, then down to the sustain level in 0.1 s.
    M::ModEnvelope env;
    env.holdTime = 0.3f;
    env.decayTime = 0.1f;
    env.sustain = 0.5f;

    {
        // The tone at 882 Hz through a low-pass at 441 Hz: the envelope's octave puts the cutoff
        // on the tone (-3 dB), its half octave at sustain leaves -7 dB.
        auto m = withFilter (M::FilterType::lowPass, 2, 441.0f);
        m.modEnvelope = env;
        m.modEnvelope->toCutoff = 1200.0f;
        const auto frames = testsupport::sine (882.0, rate, 60000);
        ModulatedRig filtered (frames, m), plain (frames, M {});
        const auto a = filtered.play (60, 1.0f, 40000), b = plain.play (60, 1.0f, 40000);
        const auto level = [&] (double from, double to)
        { return decibels (AudioAnalysis::rms (a, 0, from, to, rate) / AudioAnalysis::rms (b, 0, from, to, rate)); };
        EXPECT_NEAR (level (0.1, 0.28), -3.01f, 0.3f);
        EXPECT_NEAR (level (0.5, 0.8), -6.99f, 0.3f);
    }

    {
        M m;
        m.modEnvelope = env;
        m.modEnvelope->toPitch = 1200.0f;
        ModulatedRig rig (testsupport::sine (441.0, rate, 80000), m);
        const auto out = rig.play (60, 1.0f, 40000);
        EXPECT_NEAR (semitonesIn (out, 0.05, 0.28), 12.0, 0.05);
        EXPECT_NEAR (semitonesIn (out, 0.5, 0.8), 6.0, 0.05);
    }
}

TEST (VoiceModulation, AnLfoSwingsPitchLevelAndPanAtItsRate)
{
    // A square wave at 2 Hz: up for the first quarter second of each cycle, down for the next.
    M::Lfo square;
    square.shape = M::LfoShape::square;
    square.rate = 2.0f;

    {
        M m;
        m.lfos[0] = square;
        m.lfos[0]->toPitch = 100.0f;
        ModulatedRig rig (testsupport::sine (441.0, rate, 80000), m);
        const auto out = rig.play (60, 1.0f, 40000);
        EXPECT_NEAR (semitonesIn (out, 0.02, 0.23), 1.0, 0.03);
        EXPECT_NEAR (semitonesIn (out, 0.27, 0.48), -1.0, 0.03);
        EXPECT_NEAR (semitonesIn (out, 0.52, 0.73), 1.0, 0.03);
    }

    {
        M m;
        m.lfos[1] = square;
        m.lfos[1]->toGainDb = -6.0f;
        m.lfos[1]->toPan = 0.5f;
        ModulatedRig rig (testsupport::sine (441.0, rate, 80000), m), plain (testsupport::sine (441.0, rate, 80000), M {});
        const auto out = rig.play (60, 1.0f, 40000), ref = plain.play (60, 1.0f, 40000);
        const auto level = [&] (int channel, double from, double to)
        { return decibels (AudioAnalysis::rms (out, channel, from, to, rate) / AudioAnalysis::rms (ref, channel, from, to, rate)); };

        // Up: 6 dB down and half way to the right (the left at half); down: 6 dB up, right at half.
        EXPECT_NEAR (level (1, 0.02, 0.23), -6.0f, 0.05f);
        EXPECT_NEAR (level (0, 0.02, 0.23), -6.0f + decibels (0.5f), 0.05f);
        EXPECT_NEAR (level (0, 0.27, 0.48), 6.0f, 0.05f);
        EXPECT_NEAR (level (1, 0.27, 0.48), 6.0f + decibels (0.5f), 0.05f);
    }
}

TEST (VoiceModulation, ARateInBeatsFollowsTheHostsTempo)
{
    // One beat per cycle of a square on the pitch: 2 Hz at 120 bpm, 1 Hz at 60; with no tempo the
    // rate in Hz (0.5) plays. The sign of the pitch at six times tells the rate.
    M::Lfo beat;
    beat.shape = M::LfoShape::square;
    beat.beats = 1.0f;
    beat.rate = 0.5f;
    beat.toPitch = 100.0f;
    M m;
    m.lfos[0] = beat;

    const double times[] { 0.1, 0.35, 0.6, 0.85, 1.1, 1.35 };
    const struct { double tempo; int signs[6]; } cases[] {
        { 120.0, { 1, -1, 1, -1, 1, -1 } },
        { 60.0, { 1, 1, -1, -1, 1, 1 } },
        { 0.0, { 1, 1, 1, 1, -1, -1 } },
    };

    for (const auto& c : cases)
    {
        ModulatedRig rig (testsupport::sine (441.0, rate, 80000), m, c.tempo);
        const auto out = rig.play (60, 1.0f, 66150);

        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR (semitonesIn (out, times[i] - 0.05, times[i] + 0.05), (double) c.signs[i], 0.05)
                << "tempo " << c.tempo << " at " << times[i] << " s";
    }
}

TEST (VoiceModulation, AWholeElementGivenToNoSoundLeavesTheSoundAsItWas)
{
    // A patch whose filter and envelope move nothing audible still filters: only a patch without
    // the elements renders the unmodulated bits. A placed sound's attributes replace the patch's.
    const auto frames = testsupport::sine (441.0, rate, 20000);
    ModulatedRig plain (frames, M {});
    const auto out = plain.play (60, 1.0f, 2000);

    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (out.getSample (0, i), frames[(size_t) i]) << i;

    // The patch's 2-pole low-pass at 20 kHz, the sound's own cutoff at 441 Hz: -3 dB at the tone.
    ModulatedRig placed (frames, withFilter (M::FilterType::lowPass, 2, 20000.0f));
    placed.patch.sounds[0].modulation.filter = M::Filter {};
    placed.patch.sounds[0].modulation.filter->cutoff = 441.0f;
    placed.build (2);
    const auto filtered = placed.play (60, 1.0f, 20000);
    EXPECT_NEAR (decibels (AudioAnalysis::amplitudeAt (filtered, 0, 441.0, 0.1, 0.4, rate) / 0.5f), -3.01f, 0.2f);
}
