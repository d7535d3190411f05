/*
 * Plays notes through a sampler set up by EngineRig and checks increments, positions, voice states
 * and output samples against expected values. Most tests use constant samples, so an output value
 * is just the product of the gains in play. The order is the same throughout: sounds and key
 * groups are configured before the build, parameters are written after it, and then the note
 * starts and audio is rendered. Two tests demand equality to the last bit: one compares a voice
 * with ReferenceVoice, which continues from a copy of that voice's layer states, the other
 * compares two rigs built from the same seed.
 */
#include "EngineRig.h"

#include "support/AudioAnalysis.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// A constant signal interpolates to itself: (1 - f) * 0.5 + f * 0.5 is 0.5 for every f. Expected
// levels therefore don't depend on the playing position, as long as the sample hasn't ended.
std::vector<float> constant (int n, float value = 0.5f) { return std::vector<float> ((size_t) n, value); }

/** One sound of one layer on every key, centre 60, the given sample. */
struct OneSoundRig : EngineRig
{
    // Only configures. The engine is built in ready(), so a test can still change the sound and
    // the patch in between.
    OneSoundRig (std::vector<float> frames, int sampleRate = 44100, double outputRate = 44100.0, int numVoices = 4)
    {
        addSample ("a", frames, sampleRate);
        sound = &addSound (0, 127, 60, { layer ({ "a" }) });
        outputRate_ = outputRate;
        numVoices_ = numVoices;
    }

    // Call this once the configuration is complete and before writing parameters or calling
    // play().
    void ready() { build (numVoices_, outputRate_); }

    // Returns the voice that took the note. It is found by key, since noteOn itself is not asked
    // which voice it chose.
    XFadeSamplerVoice& play (int key = 60, float velocity = 1.0f)
    {
        sampler.noteOn (1, key, velocity);

        // A voice from an earlier note on the same key may still be fading out, so released voices
        // are passed over.
        for (auto* v : activeVoices())
            if (v->getNote() == key && ! v->isEnvelopeReleased())
                return *v;

        // With no voice to refer to, an exception ends the test as failed.
        throw std::runtime_error ("no voice");
    }

    // The sound made in the constructor. Tests write its tuning, pan, layer and level through this
    // pointer before ready().
    SoundConfig* sound = nullptr;
    double outputRate_ = 44100.0;
    int numVoices_ = 4;
};
} // namespace

// Equality is exact here: each gain in the path has to be exactly 1 and the interpolation has to
// return the left frame untouched.
TEST (XFadeSamplerVoice, AtTheCentreNoteFramesAreCopiedUnchanged)
{
    const auto frames = testsupport::sine (441.0, 44100.0, 4410);
    OneSoundRig rig (frames);
    rig.ready();

    auto& v = rig.play (60, 1.0f);
    // An increment of exactly 1 keeps the position on whole frames, so the fraction that weighs
    // the right neighbour stays 0.
    EXPECT_EQ (v.getLayerStates()[0].increment, 1.0f);

    const auto out = rig.render (1000);
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ (out.getSample (0, i), frames[(size_t) i]) << i;
        ASSERT_EQ (out.getSample (1, i), frames[(size_t) i]) << i;
    }
}

// The increment is 2^((key - 60) / 12) * sampleRate / outputRate. For key 48 with a 44100 sample
// at 88200 output that is 0.5 * 0.5 = 0.25.
TEST (XFadeSamplerVoice, IncrementFollowsPitchAndRates)
{
    struct Case { int sampleRate; double outputRate; int key; float expected; };
    const Case cases[] = {
        { 44100, 44100.0, 60, 1.0f },
        { 48000, 44100.0, 72, 2.0f * 48000.0f / 44100.0f },
        { 44100, 88200.0, 48, 0.25f },
        { 22050, 44100.0, 67, 0.5f * std::pow (2.0f, 7.0f / 12.0f) },
    };

    for (const auto& c : cases)
    {
        OneSoundRig rig (constant (1000), c.sampleRate, c.outputRate);
        rig.ready();
        auto& v = rig.play (c.key);
        EXPECT_FLOAT_EQ (v.getLayerStates()[0].increment, c.expected) << c.key;
    }

    OneSoundRig rig (constant (1000), 48000);
    rig.ready();
    // The number is written out, so this check doesn't share a formula with the table: 2 * 48000 /
    // 44100 = 2.1769.
    EXPECT_NEAR (rig.play (72).getLayerStates()[0].increment, 2.1769f, 1.0e-4f);
}

// The parts add up in semitones before the power is taken, with tuneCt counting in hundredths: 50
// gives the 0.5 at the start of the sum below.
TEST (XFadeSamplerVoice, TuningAddsSoundPatchAndKeyGroupParts)
{
    OneSoundRig rig (constant (1000));
    rig.sound->tuneSt = 1;
    rig.sound->tuneCt = 50.0f;
    // The key-group terms count only if this default group contains key 60; the expected sum
    // relies on that.
    KeyGroupConfig group;
    rig.patch.keyGroups = { group };
    rig.ready();
    *rig.params.tuneSt = -2;
    *rig.params.tune = 0.25f;
    *rig.params.kgTuneSt[0] = 3;
    *rig.params.kgTune[0] = -0.25f;

    // 0.5 + 1 - 2 + 0.25 + 3 - 0.25 = 2.5 semitones
    EXPECT_FLOAT_EQ (rig.play (60).getLayerStates()[0].increment, std::pow (2.0f, 2.5f / 12.0f));
}

// The two halves of the wheel have different lengths, 8192 steps down and 8191 up, and both must
// reach the full range. Dividing by 8192 on both sides would give 1.99976 semitones at 16383,
// which EXPECT_FLOAT_EQ rejects. Below the centre, 4096 gives -4096 / 8192 * 2 = -1.
TEST (XFadeSamplerVoice, WheelBendsByTheRangeAtItsEnds)
{
    struct Case { int wheel; float semitones; };
    const Case cases[] = { { 0, -2.0f }, { 8192, 0.0f }, { 16383, 2.0f }, { 4096, -1.0f } };

    for (const auto& c : cases)
    {
        OneSoundRig rig (constant (1000));
        rig.ready();
        *rig.params.pitchWheelMode = 1;
        *rig.params.pitchWheelRange = 2;

        auto& v = rig.play (60);
        // The wheel moves after the note has started, so the increment of a voice already playing
        // has to follow.
        rig.sampler.handlePitchWheel (1, c.wheel);
        EXPECT_FLOAT_EQ (v.getLayerStates()[0].increment, std::pow (2.0f, c.semitones / 12.0f)) << c.wheel;
        // Nothing has been rendered yet; a bend changes the speed and must not move the position.
        EXPECT_EQ (v.getLayerStates()[0].positionInFrames(), 0.0);
    }
}

// A pan p gives left min(1, 1 - p) and right min(1, 1 + p). The patch and group pans are added and
// held within -1 to 1, then their factors multiply those of the sound pan. Row two: 0.7 + 0.5 =
// 1.2 is held at 1, so left is 0; unclamped it would be -0.2, an inverted signal. Row five: the
// sound gives 0.5 and 1, the sum -1.7 held at -1 gives 1 and 0, together 0.5 and 0.
TEST (XFadeSamplerVoice, PanOfSoundPatchAndKeyGroupWithClamp)
{
    struct Case { float soundPan, pan, groupPan, left, right; };
    const Case cases[] = {
        { -1.0f, 0.0f, 0.0f, 1.0f, 0.0f },
        { 0.0f, 0.7f, 0.5f, 0.0f, 1.0f },
        { 0.0f, -0.5f, 0.0f, 1.0f, 0.5f },
        { 0.5f, 0.0f, 0.0f, 0.5f, 1.0f },
        { 0.5f, -1.0f, -0.7f, 0.5f, 0.0f },
        { 1.5f, 0.0f, 0.0f, 0.0f, 1.0f },     // a sound pan beyond the end is held at it
    };

    for (const auto& c : cases)
    {
        OneSoundRig rig (constant (1000, 0.5f));
        rig.sound->pan = c.soundPan;
        rig.patch.keyGroups = { KeyGroupConfig {} };
        rig.ready();
        *rig.params.pan = c.pan;
        *rig.params.kgPan[0] = c.groupPan;

        rig.play (60);
        const auto out = rig.render (100);
        EXPECT_FLOAT_EQ (out.getSample (0, 50), 0.5f * c.left) << c.soundPan << " " << c.pan << " " << c.groupPan;
        EXPECT_FLOAT_EQ (out.getSample (1, 50), 0.5f * c.right) << c.soundPan << " " << c.pan << " " << c.groupPan;
    }
}

// The two pans pull in opposite directions, so the sides differ: an output that took only one of
// them would show 0.25 or 0 instead of 0.125.
TEST (XFadeSamplerVoice, AOneChannelOutputGetsTheAverageOfLeftAndRight)
{
    OneSoundRig rig (constant (1000, 0.5f));
    rig.sound->pan = -1.0f;
    rig.ready();
    *rig.params.pan = 0.5f;

    rig.play (60);
    const auto out = rig.render (100, {}, 1);
    // left 0.5 * 1 * 0.5 (pan parameter), right 0.5 * 0 (sound pan)
    EXPECT_FLOAT_EQ (out.getSample (0, 10), (0.25f + 0.0f) * 0.5f);
}

// The offset is in seconds and is multiplied by the sample's rate, not the output's: 0.5 s at
// 48000 is frame 24000 although the output runs at 44100. A fraction of a frame is dropped, as
// 0.00001 s is 0.441 frames and starts at 0.
TEST (XFadeSamplerVoice, TheStartOffsetCountsInTheSamplesOwnRate)
{
    struct Case { int sampleRate; float offset; float position; };
    // The last: a start far past the end (a rate from a damaged file) is held at the length.
    const Case cases[] = { { 44100, 0.5f, 22050.0f }, { 48000, 0.5f, 24000.0f }, { 44100, 0.00001f, 0.0f },
                           { 2000000000, 5.0f, 50000.0f } };

    for (const auto& c : cases)
    {
        OneSoundRig rig (constant (50000), c.sampleRate);
        rig.ready();
        *rig.params.offsetT = c.offset;
        EXPECT_EQ (rig.play (60).getLayerStates()[0].positionInFrames(), c.position) << c.offset;
    }
}

TEST (XFadeSamplerVoice, GainsMultiplyAndALayerValueOutsideTheFourPlaysAtLayerGainOne)
{
    // The layer value comes unchecked from the configuration; only four layer-gain parameters
    // exist. Such a sound plays at layer gain 1 instead of reading past them.
    struct Case { int layer; float expected; };
    const Case cases[] = { { 2, 0.5f * 0.25f }, { 4, 0.5f }, { -1, 0.5f }, { 1000000, 0.5f } };

    for (const auto& c : cases)
    {
        OneSoundRig rig (constant (1000, 0.5f));
        rig.sound->layer = c.layer;
        rig.ready();

        // All four gains hold the same 0.25, used as a plain factor. A layer value that was
        // clamped or wrapped into the four would give 0.125 and fail.
        for (auto* p : rig.params.layerGainDb)
            *p = 0.25f;

        rig.play (60);
        const auto out = rig.render (100);
        EXPECT_FLOAT_EQ (out.getSample (0, 50), c.expected) << c.layer;
    }

    {
        // A level from the configuration too large for a float plays silence, not infinities.
        OneSoundRig loud (constant (1000, 0.5f));
        // 1000 dB is a factor of 10^50, while a float ends near 3.4 * 10^38, so a plain conversion
        // would yield infinity.
        loud.sound->gainDb = 1000.0f;
        loud.ready();
        loud.play (60);
        EXPECT_EQ (loud.render (100).getMagnitude (0, 100), 0.0f);
    }

    // The sound's gainDb is in decibels, but the parameters act as plain factors, kgGainDb
    // included. The product is 0.5 * 0.501 * 2 * 0.5, about 0.25.
    OneSoundRig rig (constant (1000, 0.5f));
    rig.sound->gainDb = -6.0f;
    rig.patch.keyGroups = { KeyGroupConfig {} };
    rig.ready();
    *rig.params.gain = 2.0f;
    *rig.params.kgGainDb[0] = 0.5f;
    rig.play (60);
    EXPECT_FLOAT_EQ (rig.render (100).getSample (0, 50), 0.5f * juce::Decibels::decibelsToGain (-6.0f) * 2.0f * 0.5f);
}

TEST (XFadeSamplerVoice, AVoiceEndsWhenTheLayersItPlaysHaveEnded)
{
    // Velocity mode, no cross-fade: only the middle layer sounds. Its sample is short; the others
    // are long but silent for this note. The voice is free once the middle layer has ended, even
    // with the key held.
    EngineRig rig;
    rig.addSample ("long", constant (44100));
    rig.addSample ("short", constant (300));
    // The three velocity ranges meet at 0.3 and 0.6, and the note's 0.5 falls inside the middle
    // one.
    rig.addSound (0, 127, 60, { EngineRig::layer ({ "long" }, 0.0f, 0.3f, 0.3f),
                                EngineRig::layer ({ "short" }, 0.3f, 0.6f, 0.6f),
                                EngineRig::layer ({ "long" }, 0.6f, 1.0f, 1.0f) });
    rig.build();

    rig.sampler.noteOn (1, 60, 0.5f);
    auto* v = rig.activeVoices().at (0);
    EXPECT_EQ (v->getFirstActiveLayer(), 1);
    EXPECT_EQ (v->getNumPlayingLayers(), 1);

    // The 300 frames run out inside this block, so the voice has to end in mid-block and leave the
    // rest silent.
    const auto out = rig.render (512);
    EXPECT_FALSE (v->isVoiceActive());
    // The velocity of 0.5 scales the constant 0.5. Position 298 is the last with a right
    // neighbour, since 298 + 1 < 300.
    EXPECT_FLOAT_EQ (out.getSample (0, 298), 0.5f * 0.5f);
    EXPECT_EQ (out.getSample (0, 299), 0.0f) << "the last frame has no neighbour to interpolate with";
    EXPECT_EQ (out.getSample (0, 300), 0.0f);
}

TEST (XFadeSamplerVoice, ANoteWithoutAudibleLayersFreesItsVoiceInVelocityModeOnly)
{
    for (const auto mode : { 0, 1 })
    {
        EngineRig rig;
        rig.addSample ("a", constant (44100));
        rig.addSound (0, 127, 60, { EngineRig::layer ({ "a" }, 0.5f, 1.0f, 1.0f) }).xFade = true;
        rig.build();
        *rig.params.pressureMode = mode;
        *rig.params.pressureController = 1;

        // Velocity 0.2 lies below the layer's lower bound of 0.5, so the note starts silent in
        // both modes.
        rig.sampler.noteOn (1, 60, 0.2f);
        // The voice is still taken right after the note starts, even when nothing can sound; it
        // gives itself up while rendering.
        ASSERT_EQ (rig.activeVoices().size(), 1u);
        auto* v = rig.activeVoices().front();

        auto out = rig.render (256);
        EXPECT_EQ (out.getMagnitude (0, 0, 256), 0.0f);

        if (mode == 0)
        {
            EXPECT_FALSE (v->isVoiceActive()) << "nothing can ever sound: the voice is free";
            continue;
        }

        // Pressure: every layer stays in range, and the controller wakes the note up.
        EXPECT_TRUE (v->isVoiceActive());
        juce::MidiBuffer midi;
        // Controller 1 is the one chosen through pressureController above, and 127 is its highest
        // value.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
        out = rig.render (256, midi);
        // The sample's level is 0.5, so a peak above 0.4 shows the layer nearly fully open
        // somewhere in the block.
        EXPECT_GT (out.getMagnitude (0, 0, 256), 0.4f);
    }
}

TEST (XFadeSamplerVoice, AStreamedSampleWithoutARingIsLeftOutWhateverTheSwitchShows)
{
    // The switch decides how samples are held at the next activation; a sample held streamed
    // plays through a ring while it is, with the switch on or off.
    for (const auto& [dfd, rings] : { std::pair { false, 2 }, { true, 0 }, { true, 1 }, { false, 1 } })
    {
        EngineRig rig;
        rig.addSample ("streamed", constant (200000));
        rig.addSample ("whole", constant (1000));
        // The sample is marked as streamed by hand, and its buffer is replaced by 44100 cleared
        // frames, fewer than the 200000 it was added with. This has to happen before build().
        rig.bin.getSamples()[0].streamed = true;
        rig.bin.getSamples()[0].buffer = std::make_unique<zp::SampleFrames> (zp::SampleFrames::Format::float32, 1, 44100);
        rig.bin.getSamples()[0].buffer->clear();
        rig.addSound (0, 127, 60, { EngineRig::layer ({ "streamed" }), EngineRig::layer ({ "whole" }) });
        rig.build();
        // The number of rings must be fixed before the notes start, since a voice needs one from
        // the moment it plays a streamed layer.
        rig.streaming.setStreamingSettings (true, rings, 44100, 22050, 11025);
        *rig.params.dfd = dfd;

        rig.sampler.noteOn (1, 60, 1.0f);
        rig.sampler.noteOn (1, 61, 1.0f);
        const auto voices = rig.activeVoices();
        ASSERT_EQ (voices.size(), 2u);

        // Counts the layers that hold a ring, which is how a streamed layer shows itself in a
        // voice's states.
        const auto streamedLayers = [] (const XFadeSamplerVoice* v) {
            int n = 0;
            for (const auto& s : v->getLayerStates())
                n += s.ringBuffer != nullptr ? 1 : 0;
            return n;
        };

        // Two notes compete for the rings: with one ring only one of them gets it, with two both
        // do. The checks use sums, so it doesn't matter which voice comes first in the list.
        const auto expectedFirst = rings >= 1 ? 1 : 0;
        const auto expectedSecond = rings >= 2 ? 1 : 0;
        EXPECT_EQ (streamedLayers (voices[0]) + streamedLayers (voices[1]), expectedFirst + expectedSecond);
        // A layer without a ring is missing from the states altogether, not merely silent. Each
        // voice keeps its whole layer, so the total is 4 with two rings, 3 with one and 2 with
        // none.
        EXPECT_EQ (voices[0]->getLayerStates().size() + voices[1]->getLayerStates().size(),
                   (size_t) (2 + expectedFirst + expectedSecond));

        // Stopping returns the rings: a new note finds one again.
        rig.sampler.stopAllVoices();
        if (rings > 0)
        {
            // With one or two rings the two notes had taken them all, so this succeeds only if the
            // stop gave one back.
            EXPECT_NE (rig.streaming.acquireRingBuffer(), nullptr);
        }
    }
}

//==============================================================================
namespace
{
/** The per-sample rendering rule, written plainly: what the optimised voice must reproduce
    bit for bit. */
struct ReferenceVoice
{
    // Copies, so advancing them leaves the real voice alone.
    std::vector<LayerState> layers;
    // Until they are set, last < first makes the layer loop empty. The count in playing covers
    // layers that have not reached their end.
    int first = 0, last = -1, playing = 0;
    SegmentEnvelope envelope;
    float rate = 44100.0f;
    bool active = true;

    /** One output sample (already scaled by the envelope); false when the voice has stopped. */
    bool next (float& out)
    {
        if (! active)
            return false;

        float acc = 0.0f;
        bool layersEnded = false;

        for (int i = first; i <= last; ++i)
        {
            auto& s = layers[(size_t) i];
            if (! s.playing)
                continue;

            // Positions in frames times 2^32; the fraction's top 24 bits weigh the two frames.
            const int k = (int) (s.position >> 32);
            // At the last frame there is no right neighbour, so the layer adds nothing there, yet
            // its position still advances to the end.
            if (k + 1 < s.length)
            {
                // A 24-bit number fits a float exactly, so the weight carries no rounding. At
                // position 10.25 the low half is 2^30, shifted 2^22, and 2^22 / 2^24 = 0.25: frame
                // 10 weighs 0.75 and frame 11 weighs 0.25.
                const auto f = (float) ((s.position & 0xffffffffu) >> 8) / 16777216.0f;
                acc += ((1.0f - f) * s.frame (k) + f * s.frame (k + 1)) * s.weight;
            }

            // The step is rounded to a whole number of 2^-32 frames. Integer steps add up without
            // error, so n single steps land exactly where one jump of n steps does, which a
            // running float sum would not guarantee.
            s.position += (std::uint64_t) ((double) s.increment * 4294967296.0 + 0.5);
            if (s.position >= (std::uint64_t) s.length << 32)
            {
                s.playing = false;
                // Only the layer that brings the count to 0 ends the voice; the others may stop
                // earlier.
                layersEnded = --playing == 0;
            }
        }

        float g = 0.0f;
        // The envelope advances once per output sample, also when no layer added anything. When it
        // has ended, the sample just summed is dropped.
        if (! envelope.nextLevel (rate, g))
        {
            active = false;
            return false;
        }

        out = acc * g;
        // Set after the output is written, because the sample on which the last layer ends still
        // counts. With 300 frames and an increment of 2, position 298 blends frames 298 and 299
        // and only then moves to 300, the end.
        active = ! layersEnded;
        return true;
    }
};
} // namespace

TEST (XFadeSamplerVoice, BlockRenderingMatchesThePerSampleRuleExactly)
{
    // A fixed seed repeats the same rounds on each run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 random (11);
    std::uniform_int_distribution<int> blockSize (1, 700);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int round = 0; round < 30; ++round)
    {
        // Three cross-faded layers; sometimes recorded at one rate (shared positions), sometimes
        // not; lengths that end inside blocks; attack, decay and a release at a random time.
        EngineRig rig;
        const auto sharedRate = round % 2 == 0;
        for (int d = 0; d < 3; ++d)
        {
            std::vector<float> frames (1000 + (size_t) (unit (random) * 30000.0f));
            for (auto& f : frames)
                f = unit (random) * 2.0f - 1.0f;
            // In odd rounds the rates are 30000, 37000 and 44000, so each layer moves at its own
            // increment.
            rig.addSample ("s" + std::to_string (d), frames, sharedRate ? 44100 : 30000 + 7000 * d);
        }

        std::vector<SoundElementConfig> layers;
        for (int d = 0; d < 3; ++d)
            layers.push_back (EngineRig::layer ({ "s" + std::to_string (d) }, (float) d / 3.0f, (float) (d + 1) / 3.0f,
                                                std::min (1.0f, (float) (d + 2) / 3.0f)));
        rig.addSound (0, 127, 60, layers).xFade = true;
        rig.build();

        *rig.params.attackT = unit (random) * 0.05f;
        *rig.params.holdT = unit (random) * 0.05f;
        *rig.params.decayT = unit (random) * 0.2f;
        *rig.params.sustainDb = round % 5 == 0 ? 0.0f : 0.6f;
        *rig.params.releaseT = unit (random) * 0.3f;
        *rig.params.offsetT = round % 3 == 0 ? unit (random) * 0.01f : 0.0f;
        *rig.params.pressureMode = round % 4 == 0 ? 1 : 0;

        const auto key = 48 + (int) (unit (random) * 24.0f);
        rig.sampler.noteOn (1, key, 0.2f + 0.8f * unit (random));
        auto& v = *rig.activeVoices().at (0);

        ReferenceVoice ref;
        // Taken after the note starts and before anything is rendered; later, the reference would
        // begin at the wrong position.
        ref.layers = v.getLayerStates();
        ref.first = v.getFirstActiveLayer();
        ref.last = v.getLastActiveLayer();
        ref.playing = v.getNumPlayingLayers();
        // The envelope is not copied but set up anew from the same parameters, so it must receive
        // the same values as the voice's own.
        ref.envelope.setAHDSR (0.0f, rig.params.attackT->get(), rig.params.holdT->get(), rig.params.decayT->get(),
                               rig.params.sustainDb->get(), rig.params.releaseT->get());
        ref.envelope.startEnvelope (44100.0f);

        const auto releaseAt = (int) (unit (random) * 40000.0f);
        int rendered = 0;
        bool released = false;

        while (rendered < 60000)
        {
            auto n = blockSize (random);
            // The block is cut so that the release falls on a block boundary. With 300 rendered,
            // the release at 500 and a block of 650, only 200 samples are rendered first. Without
            // the cut, the equality below might never be met and the key would stay held.
            if (! released && rendered < releaseAt)
                n = std::min (n, releaseAt - rendered);

            if (! released && rendered == releaseAt)
            {
                rig.sampler.noteOff (1, key, 0.0f, true);
                ref.envelope.startRelease (44100.0f, false, -1.0f);
                released = true;
            }

            const auto out = rig.render (n, {}, 2);

            for (int i = 0; i < n; ++i)
            {
                float expected = 0.0f;
                const auto sounding = ref.next (expected);
                // After its end the voice must write nothing, so the rest of the block is compared
                // with 0.
                ASSERT_EQ (out.getSample (0, i), sounding ? expected : 0.0f)
                    << "round " << round << " sample " << rendered + i;
            }

            // The voice may stop anywhere inside a block, so the two states are compared at block
            // ends only.
            ASSERT_EQ (v.isVoiceActive(), ref.active) << "round " << round << " after " << rendered + n;
            rendered += n;

            if (! ref.active)
                break;
        }
    }
}

TEST (XFadeSamplerVoice, VoicesRenderedSideBySideSoundExactlyAsOneByOne)
{
    // The sampler renders neighbouring single-layer voices as pairs; the result must be the
    // voices rendered one after the other, to the last bit, through note ends and releases.
    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    const auto makeRig = [&] (EngineRig& rig, unsigned seed)
    {
        // A generator of its own makes both rigs hold identical samples and leaves the outer one,
        // which draws notes and block sizes, untouched.
        std::mt19937 r (seed);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);

        for (int d = 0; d < 3; ++d)
        {
            std::vector<float> frames (3000 + (size_t) (u (r) * 20000.0f));
            for (auto& f : frames)
                f = u (r) * 2.0f - 1.0f;
            rig.addSample ("s" + std::to_string (d), frames, 44100 - 1000 * d);
        }

        // Lower keys have one layer and upper keys two cross-faded ones, so the random notes mix
        // voices with one layer and voices with two.
        rig.addSound (0, 59, 60, { EngineRig::layer ({ "s0" }) });
        rig.addSound (60, 127, 60, { EngineRig::layer ({ "s1" }, 0.0f, 0.5f, 1.0f), EngineRig::layer ({ "s2" }, 0.5f, 1.0f, 1.0f) })
            .xFade = true;
        // Nine voices for eight notes leave no need to take over a voice that is still sounding.
        rig.build (9);
        *rig.params.attackT = 0.001f;
        *rig.params.releaseT = 0.05f;
    };

    for (int round = 0; round < 10; ++round)
    {
        EngineRig paired, single;
        makeRig (paired, (unsigned) round);
        makeRig (single, (unsigned) round);

        std::vector<std::pair<int, float>> notes;
        for (int i = 0; i < 8; ++i)
            notes.emplace_back (30 + (int) (unit (random) * 60.0f), 0.1f + 0.9f * unit (random));

        // Both rigs get the same notes in the same order, so the voices at the same index
        // correspond.
        for (auto* rig : { &paired, &single })
            for (const auto& [key, velocity] : notes)
                rig->sampler.noteOn (1, key, velocity);

        for (int block = 0; block < 60; ++block)
        {
            const auto n = 1 + (int) (unit (random) * 400.0f);

            // One note is released at the same block boundary in both rigs while the others go on.
            if (block == 20)
                for (auto* rig : { &paired, &single })
                    rig->sampler.noteOff (1, notes[(size_t) round % notes.size()].first, 0.0f, true);

            // The voices are rendered directly, past the sampler's own rendering. Each adds to the
            // buffer, so it must be cleared first. They run in index order because float sums
            // depend on the order of addition.
            const auto expected = [&] {
                juce::AudioBuffer<float> out (2, n);
                out.clear();
                for (int v = 0; v < single.sampler.getNumVoices(); ++v)
                    single.voice (v).renderNextBlock (out, 0, n);
                return out;
            }();

            const auto out = paired.render (n);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (out.getSample (ch, i), expected.getSample (ch, i)) << "round " << round << " block " << block;
        }
    }
}

TEST (XFadeSamplerVoice, TheKeyGroupBevelReachesTheOutput)
{
    // A group over keys 60 to 72: a positive bevel lowers the gain towards the top key, a
    // negative one towards the bottom key.
    struct Case { float bevel; int key; float factor; };
    // With t = (key - 60) / 12, a positive bevel b gives 1 - b * t: at key 66, 1 - 0.5 * 0.5 =
    // 0.75. A negative one gives 1 - |b| * (1 - t), so key 60 gets 0.5 and key 72 keeps 1. Key 72
    // also shows that the group's upper bound is included.
    const Case cases[] = { { 0.5f, 66, 0.75f }, { 0.5f, 72, 0.5f }, { -0.5f, 60, 0.5f }, { -0.5f, 72, 1.0f }, { 0.0f, 66, 1.0f } };

    for (const auto& c : cases)
    {
        OneSoundRig rig (constant (1000, 0.5f));
        rig.patch.keyGroups = { EngineRig::keyGroup (60, 72) };
        rig.ready();
        *rig.params.kgBevel[0] = c.bevel;

        rig.play (c.key);
        const auto out = rig.render (100);
        EXPECT_FLOAT_EQ (out.getSample (0, 50), 0.5f * c.factor) << c.bevel << " " << c.key;
        EXPECT_FLOAT_EQ (out.getSample (1, 50), 0.5f * c.factor) << c.bevel << " " << c.key;
    }
}
