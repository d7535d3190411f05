/*
 * Drives the sampler's note, controller and pitch wheel handlers directly and checks the voices
 * and parameters they leave behind, mostly without rendering audio. A typical test fills in the
 * patch, builds the rig, sets parameters and only then plays, because the patch has to be complete
 * when the rig is built. Voices are then sorted into sounding ones and released ones that are
 * still fading, which is how the tests tell a note that was replaced from one that goes on.
 * Expected times are in frames at 44100 Hz, and expected pitches are playback increments relative
 * to root key 60.
 */
#include "EngineRig.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// A steady level leaves gain as the only thing that shapes the output. The usual length of 441000
// frames is 10 s, so no voice runs out of sample during a test.
std::vector<float> constant (int n, float value = 0.5f) { return std::vector<float> ((size_t) n, value); }

/** A patch with one sound per sound set over the whole keyboard, and a few key groups. */
struct PatchRig : EngineRig
{
    // Does not build yet, so that a test can still add key switches and key groups to the patch
    // before it calls ready().
    explicit PatchRig (int numVoices = 8)
    {
        addSample ("set0", constant (441000));
        addSample ("set1", constant (441000));
        addSound (0, 127, 60, { layer ({ "set0" }) });
        // Covers the same keys and velocities as the first sound, so the current sound set alone
        // decides which of the two plays.
        addSound (0, 127, 60, { layer ({ "set1" }) }).soundSet = 1;
        voices = numVoices;
    }

    // Call this once the patch is complete and before any note or parameter change.
    void ready() { build (voices); }

    // Leaves out voices that are active but already in their release. Together with released()
    // this covers every active voice.
    std::vector<XFadeSamplerVoice*> sounding()
    {
        std::vector<XFadeSamplerVoice*> result;
        for (auto* v : activeVoices())
            if (! v->isEnvelopeReleased())
                result.push_back (v);
        return result;
    }

    std::vector<XFadeSamplerVoice*> released()
    {
        std::vector<XFadeSamplerVoice*> result;
        for (auto* v : activeVoices())
            if (v->isEnvelopeReleased())
                result.push_back (v);
        return result;
    }

    // Looks for the key after the playing range shift: with a shift of 12, the note played as 72
    // is found under 60. Returns null if the key has no voice or only fading ones.
    XFadeSamplerVoice* soundingOn (int key)
    {
        for (auto* v : sounding())
            if (v->getNote() == key)
                return v;
        return nullptr;
    }

    int voices = 8;
};

// The key counts from the start of the switch range: key 2 in a range from 24 answers to MIDI note
// 26. The parameter is the sound set to select; the legato switches below pass -1.
KeyswitchConfig keyswitch (int key, zp::KeyswitchType type, int parameter, bool permanent)
{
    KeyswitchConfig k;
    k.key = key;
    k.type = type;
    k.parameter = parameter;
    k.permanent = permanent;
    return k;
}

// Both ends belong to the group, so 60 to 72 spans thirteen keys.
KeyGroupConfig group (int from, int to, bool mono = false)
{
    KeyGroupConfig g;
    g.rangeFromKey = from;
    g.rangeToKey = to;
    g.mono = mono;
    return g;
}
} // namespace

TEST (Sampler, SoundSetKeySwitchSoundsNothingAndLastsWhileHeldUnlessPermanent)
{
    for (const auto permanent : { false, true })
    {
        PatchRig rig;
        rig.patch.keyswitchRangeFromKey = 24;
        rig.patch.keyswitchRangeToKey = 35;
        rig.patch.keyswitches = { keyswitch (2, zp::KeyswitchType::soundSet, 1, permanent) };
        rig.ready();

        rig.sampler.noteOn (1, 26, 1.0f);
        // The switch changes the parameter but must not take a voice, although the sounds cover
        // its key.
        EXPECT_TRUE (rig.activeVoices().empty());
        EXPECT_EQ (rig.params.soundSet->get(), 1);

        rig.sampler.noteOn (1, 60, 1.0f);
        ASSERT_EQ (rig.sounding().size(), 1u);
        EXPECT_EQ (rig.sounding()[0]->getSound()->getConfig().soundSet, 1);

        // Only a momentary switch goes back to set 0 here. The parameter and the sampler's own
        // current set must agree either way.
        rig.sampler.noteOff (1, 26, 0.0f, true);
        EXPECT_EQ (rig.params.soundSet->get(), permanent ? 1 : 0) << permanent;
        EXPECT_EQ (rig.sampler.getCurrentSoundSet(), permanent ? 1 : 0);

        // A key in the range without a switch does nothing at all.
        rig.sampler.noteOn (1, 30, 1.0f);
        // The one voice is key 60 from before. It was started from set 1 and keeps sounding after
        // the switch is let go.
        EXPECT_EQ (rig.activeVoices().size(), 1u);
    }
}

TEST (Sampler, RangeShiftsMoveTheSwitchesAndThePlayedKeys)
{
    PatchRig rig;
    rig.patch.keyswitchRangeFromKey = 24;
    rig.patch.keyswitchRangeToKey = 35;
    rig.patch.keyswitches = { keyswitch (2, zp::KeyswitchType::soundSet, 1, true) };
    rig.ready();
    *rig.params.ksRangeShift = 12;
    *rig.params.plRangeShift = 12;

    // The switch moves up with its range, from 26 to 38, and the old note no longer triggers it.
    EXPECT_EQ (rig.sampler.findKeyswitch (26), nullptr);
    EXPECT_NE (rig.sampler.findKeyswitch (38), nullptr);

    // The playing shift is subtracted from the incoming note: 72 plays as 60, while 5 would be -7
    // and is limited to 0.
    rig.sampler.noteOn (1, 72, 1.0f);
    rig.sampler.noteOn (1, 5, 1.0f);
    ASSERT_EQ (rig.sounding().size(), 2u);
    EXPECT_NE (rig.soundingOn (60), nullptr);
    EXPECT_NE (rig.soundingOn (0), nullptr);

    rig.sampler.noteOff (1, 72, 0.0f, true);
    EXPECT_EQ (rig.soundingOn (60), nullptr) << "the note-off finds the played key";
}

TEST (Sampler, APermanentLegatoSwitchToggles)
{
    PatchRig rig;
    rig.patch.keyswitchRangeFromKey = 24;
    rig.patch.keyswitchRangeToKey = 35;
    rig.patch.keyswitches = { keyswitch (0, zp::KeyswitchType::simpleLegato, -1, true), keyswitch (1, zp::KeyswitchType::simpleLegato, -1, false) };
    rig.ready();

    // A permanent switch acts on the press alone: the first press turns legato on, letting go
    // changes nothing, and the second press turns it off.
    rig.sampler.noteOn (1, 24, 1.0f);
    rig.sampler.noteOff (1, 24, 0.0f, true);
    EXPECT_EQ (rig.params.legatoMode->getIndex(), 1);
    rig.sampler.noteOn (1, 24, 1.0f);
    rig.sampler.noteOff (1, 24, 0.0f, true);
    EXPECT_EQ (rig.params.legatoMode->getIndex(), 0);

    // The switch that is not permanent turns legato on only while its key is down.
    rig.sampler.noteOn (1, 25, 1.0f);
    EXPECT_EQ (rig.params.legatoMode->getIndex(), 1);
    rig.sampler.noteOff (1, 25, 0.0f, true);
    EXPECT_EQ (rig.params.legatoMode->getIndex(), 0);
}

TEST (Sampler, MonoModeReleasesTheEarlierNoteAndLegatoStartsLater)
{
    for (const auto legato : { false, true })
    {
        PatchRig rig;
        rig.ready();
        *rig.params.monoMode = true;
        *rig.params.legatoMode = legato ? 1 : 0;
        *rig.params.legatoOffsetT = 0.25f;
        *rig.params.legatoAttackT = 0.1f;

        // Two different keys are used so that the release can come only from mono mode; repeating
        // one key would release the earlier voice anyway.
        rig.sampler.noteOn (1, 60, 1.0f);
        rig.sampler.noteOn (1, 64, 1.0f);

        ASSERT_EQ (rig.sounding().size(), 1u);
        EXPECT_EQ (rig.sounding()[0]->getNote(), 64);
        ASSERT_EQ (rig.released().size(), 1u);
        EXPECT_EQ (rig.released()[0]->getNote(), 60);
        // Legato skips the first 0.25 s of the sample, about 11025 frames. The expected value is
        // worked out from what the parameter returns, because a stored float may differ slightly
        // from the one assigned.
        EXPECT_EQ (rig.sounding()[0]->getLayerStates()[0].positionInFrames(), legato ? std::trunc (44100.0f * rig.params.legatoOffsetT->get()) : 0.0f) << legato;
        // The envelope counts one sample more than the attack: 0.1 s is 4410 frames and gives
        // 4411, and without legato just the one remains.
        EXPECT_FLOAT_EQ (rig.sounding()[0]->getEnvelope().getSamplesLeft(), legato ? 4411.0f : 1.0f);
    }
}

TEST (Sampler, AMonoKeyGroupWithLegatoReleasesOnlyItsOwnNotesWithTheLegatoRelease)
{
    PatchRig rig;
    rig.patch.keyGroups = { group (36, 59, true), group (60, 84, false) };
    rig.ready();
    *rig.params.kgMono[0] = true;
    *rig.params.legatoMode = 1;
    *rig.params.legatoReleaseT = 0.05f;

    // Key 72 lies in the second group, which is not mono, so neither of the next two notes may
    // release it. Key 43 shares the first group with 40 and does release that one.
    rig.sampler.noteOn (1, 72, 1.0f);   // other group
    rig.sampler.noteOn (1, 40, 1.0f);
    rig.sampler.noteOn (1, 43, 1.0f);

    EXPECT_NE (rig.soundingOn (72), nullptr);
    EXPECT_NE (rig.soundingOn (43), nullptr);
    ASSERT_EQ (rig.released().size(), 1u);
    EXPECT_EQ (rig.released()[0]->getNote(), 40);
    // The legato release of 0.05 s, about 2205 frames, must replace the ordinary release time.
    EXPECT_EQ (rig.released()[0]->getEnvelope().getReleaseSamples(), (int) (44100.0f * rig.params.legatoReleaseT->get()));
}

TEST (Sampler, RepeatingASoundingKeyReleasesTheEarlierVoiceOfTheSameLayer)
{
    PatchRig rig;
    rig.ready();

    rig.sampler.noteOn (1, 60, 1.0f);
    // Taken before the repeat, because soundingOn() skips a voice once it is released. Free voices
    // remain, so the repeat gets a new one and the first fades.
    auto* first = rig.soundingOn (60);
    rig.sampler.noteOn (1, 60, 1.0f);

    ASSERT_EQ (rig.sounding().size(), 1u);
    EXPECT_NE (rig.sounding()[0], first);
    EXPECT_TRUE (first->isEnvelopeReleased());
}

TEST (Sampler, BevelTiltsGainAcrossTheKeyGroup)
{
    struct Case { float bevel; int key; float factor; };
    // The factor falls linearly from 1 at one end of the group to 1 - |bevel| at the other; a
    // positive bevel lowers the top, a negative one the bottom. Key 66 is halfway through 60 to
    // 72, so a bevel of 0.5 gives 1 - 0.5 * 0.5 = 0.75.
    const Case cases[] = {
        { 0.5f, 60, 1.0f }, { 0.5f, 66, 0.75f }, { 0.5f, 72, 0.5f },
        { -0.5f, 60, 0.5f }, { -0.5f, 66, 0.75f }, { -0.5f, 72, 1.0f },
        { 0.0f, 66, 1.0f },
    };

    for (const auto& c : cases)
    {
        PatchRig rig;
        rig.patch.keyGroups = { group (60, 72) };
        rig.ready();
        *rig.params.kgBevel[0] = c.bevel;

        rig.sampler.noteOn (1, c.key, 1.0f);
        EXPECT_FLOAT_EQ (rig.soundingOn (c.key)->getNoteContext().keyGroup.bevelFactor, c.factor) << c.bevel << " " << c.key;
    }
}

TEST (Sampler, KeyGroupsBeyondTheTwelfthPlayWithDefaults)
{
    PatchRig rig;
    // Group i covers the five keys from 5 * i, so key 66 falls in group 13 and key 56 in group 11,
    // the last one that has parameters.
    for (int i = 0; i < 14; ++i)
        rig.patch.keyGroups.push_back (group (i * 5, i * 5 + 4));
    rig.ready();

    for (auto* p : rig.params.kgGainDb)
        *p = 2.0f;

    EXPECT_EQ (rig.sampler.getKeyGroupOfNote (66), 13);
    rig.sampler.noteOn (1, 66, 1.0f);
    rig.sampler.noteOn (1, 56, 1.0f);
    EXPECT_EQ (rig.soundingOn (66)->getNoteContext().keyGroup.gain, 1.0f);
    // The note context points into the patch's own vector, so groups must not be added or removed
    // once notes can play.
    EXPECT_EQ (rig.soundingOn (66)->getNoteContext().keyGroup.group, &rig.patch.keyGroups[13]);
    EXPECT_EQ (rig.soundingOn (56)->getNoteContext().keyGroup.gain, 2.0f);
}

TEST (Sampler, KeyGroupRangesAreLimitedToTheKeyboard)
{
    PatchRig rig;
    // The first range would overflow or loop for ages if it were walked unclamped. Both groups
    // cover 120 to 127, and the later one wins there.
    rig.patch.keyGroups = { group (std::numeric_limits<int>::min(), std::numeric_limits<int>::max()), group (120, 500) };
    rig.ready();

    EXPECT_EQ (rig.sampler.getKeyGroupOfNote (0), 0);
    EXPECT_EQ (rig.sampler.getKeyGroupOfNote (119), 0);
    EXPECT_EQ (rig.sampler.getKeyGroupOfNote (127), 1);
}

TEST (Sampler, WheelToSemitonesAndBack)
{
    struct Case { int wheel, range, semitones; };
    // The result is cut toward zero, so a step counts only once it is fully reached. With a range
    // of 2, 4096 gives -1 but 4097 still gives 0; with a range of 12, 8800 is 0.89 semitones and
    // gives 0, while 9000 is 1.18 and gives 1.
    const Case cases[] = {
        { 12288, 2, 1 }, { 10000, 2, 0 }, { 0, 2, -2 }, { 16383, 2, 2 }, { 8800, 12, 0 }, { 9000, 12, 1 },
        { 4096, 2, -1 }, { 4097, 2, 0 }, { 8192, 0, 0 }, { 16383, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Sampler::wheelToSemitones (c.wheel, c.range), c.semitones) << c.wheel << " " << c.range;

    // Above the centre at 8192 there are 8191 steps, so 1 of 2 semitones is 4095.5 steps up, cut
    // to 12287.
    EXPECT_EQ (Sampler::semitonesToWheel (1, 2), 12287);
    EXPECT_EQ (Sampler::semitonesToWheel (-1, 2), 4096);
    EXPECT_EQ (Sampler::semitonesToWheel (0, 2), 8192);
    EXPECT_EQ (Sampler::semitonesToWheel (0, 0), 8192) << "no range: nothing to divide by";
    EXPECT_EQ (Sampler::semitonesToWheel (3, 0), 8192);
}

TEST (Sampler, SemitonesModeBendsInWholeSteps)
{
    PatchRig rig;
    rig.ready();
    *rig.params.pitchWheelMode = 2;
    *rig.params.pitchWheelRange = 2;
    rig.sampler.noteOn (1, 60, 1.0f);
    auto* v = rig.soundingOn (60);

    // 10000 is only 0.44 semitones up, so the step stays at 0 and the voice must not move at all.
    rig.sampler.handlePitchWheel (1, 10000);
    EXPECT_EQ (rig.sampler.getCurrentSemitones(), 0);
    EXPECT_EQ (v->getLayerStates()[0].increment, 1.0f) << "nothing is sent";

    rig.sampler.handlePitchWheel (1, 12288);
    EXPECT_EQ (rig.sampler.getCurrentSemitones(), 1);
    // The voice gets the step turned back into a wheel value, 12287, and not the 12288 that came
    // in. That bends it by 0.9999 semitones, hence the tolerance below.
    const auto bend = (12287.0f - 8192.0f) / 8191.0f * 2.0f;
    EXPECT_FLOAT_EQ (v->getLayerStates()[0].increment, std::pow (2.0f, bend / 12.0f));
    EXPECT_NEAR (bend, 1.0f, 2.0e-4f);

    // A new note comes in at the current step.
    rig.sampler.noteOn (1, 64, 1.0f);
    // Key 64 is four semitones above the root, and the bend already in force is added to that.
    EXPECT_FLOAT_EQ (rig.soundingOn (64)->getLayerStates()[0].increment, std::pow (2.0f, (4.0f + bend) / 12.0f));
}

TEST (Sampler, ContinuousWheelReachesNewNotes)
{
    PatchRig rig;
    rig.ready();
    *rig.params.pitchWheelMode = 1;
    *rig.params.pitchWheelRange = 12;
    // The wheel moves before any note exists, so the sampler has to remember its position for
    // notes that start later. Full up with a range of 12 is one octave, an increment of 2.
    rig.sampler.handlePitchWheel (1, 16383);
    rig.sampler.noteOn (1, 60, 1.0f);
    EXPECT_FLOAT_EQ (rig.soundingOn (60)->getLayerStates()[0].increment, 2.0f);

    *rig.params.pitchWheelMode = 0;
    // Off does not take back a bend already applied; the sounding note keeps the increment it had.
    rig.sampler.handlePitchWheel (1, 0);
    EXPECT_FLOAT_EQ (rig.soundingOn (60)->getLayerStates()[0].increment, 2.0f) << "mode Off ignores the wheel";
}

TEST (Sampler, StRetriggerRestartsHeldNotesAWholeSemitoneAway)
{
    PatchRig rig;
    rig.ready();
    *rig.params.pitchWheelMode = 3;
    *rig.params.pitchWheelRange = 12;
    *rig.params.pitchWheelRetriggerReleaseT = 0.02f;
    *rig.params.pitchWheelRetriggerOffsetT = 0.1f;

    LogCapture log;
    rig.sampler.noteOn (1, 60, 0.75f);
    auto* old = rig.soundingOn (60);

    // This is 0.89 semitones, short of a whole step, so the same voice must play on and nothing
    // may be logged.
    rig.sampler.handlePitchWheel (1, 8800);
    EXPECT_EQ (rig.sounding().size(), 1u);
    EXPECT_EQ (rig.sounding()[0], old);
    EXPECT_TRUE (log.lines.isEmpty());

    // 9000 passes the first whole step, which replaces the voice instead of bending it.
    rig.sampler.handlePitchWheel (1, 9000);
    EXPECT_TRUE (log.lines.isEmpty()) << "the audio thread only notes the retrigger";
    EXPECT_EQ (rig.sampler.getRetriggerLog().getNumRetriggers(), 1u);
    EXPECT_EQ (rig.sampler.getRetriggerLog().writePendingLines(), 1) << "another thread writes the line";
    EXPECT_EQ (rig.sampler.getRetriggerLog().writePendingLines(), 0) << "once";
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_EQ (log.lines[0], "\nTO RETRIGGER  nVoices=8");

    ASSERT_EQ (rig.sounding().size(), 1u);
    auto* renewed = rig.sounding()[0];
    EXPECT_NE (renewed, old);
    EXPECT_EQ (renewed->getNote(), 60) << "it keeps its played key, so its note-off finds it";
    EXPECT_EQ (renewed->getPitchKey(), 61);
    EXPECT_FLOAT_EQ (renewed->getLayerStates()[0].increment, std::pow (2.0f, 1.0f / 12.0f));
    // The restarted voice skips the first 0.1 s of the sample, about 4410 frames, while the old
    // one fades over 0.02 s, about 882 frames.
    EXPECT_EQ (renewed->getLayerStates()[0].positionInFrames(), std::trunc (44100.0f * rig.params.pitchWheelRetriggerOffsetT->get()));
    EXPECT_FLOAT_EQ (renewed->getVelocity(), 0.75f);
    EXPECT_TRUE (old->isEnvelopeReleased());
    EXPECT_EQ (old->getEnvelope().getReleaseSamples(), (int) (44100.0f * rig.params.pitchWheelRetriggerReleaseT->get()));

    // A new note while bent starts a semitone up; the note-off ends the restarted one.
    rig.sampler.noteOn (1, 64, 1.0f);
    EXPECT_EQ (rig.soundingOn (64)->getPitchKey(), 65);
    rig.sampler.noteOff (1, 60, 0.0f, true);
    EXPECT_EQ (rig.soundingOn (60), nullptr);
}

TEST (Sampler, PressureAbsoluteMovesEveryNoteAtOnce)
{
    EngineRig rig;
    rig.addSample ("lo", constant (441000));
    rig.addSample ("hi", constant (441000));
    // The two layers meet at 0.5 and crossfade, so their weights show which level the sampler is
    // using for each note.
    rig.addSound (0, 127, 60, { EngineRig::layer ({ "lo" }, 0.0f, 0.5f, 1.0f), EngineRig::layer ({ "hi" }, 0.5f, 1.0f, 1.0f) })
        .xFade = true;
    rig.build();
    *rig.params.pressureMode = 1;
    *rig.params.pressureController = 1;

    // Struck at 1.0 and 0.2, these notes would favour different layers if their own velocity
    // counted. In this mode the controller alone decides.
    rig.sampler.noteOn (1, 60, 1.0f);
    rig.sampler.noteOn (1, 64, 0.2f);

    for (auto* v : rig.activeVoices())
        EXPECT_EQ (v->getLayerStates()[0].weight + v->getLayerStates()[1].weight, 0.0f) << "the controller is at 0";

    rig.sampler.handleController (1, 1, 127);
    for (auto* v : rig.activeVoices())
    {
        EXPECT_EQ (v->getLayerStates()[0].weight, 0.0f);
        EXPECT_EQ (v->getLayerStates()[1].weight, 1.0f);
    }

    rig.sampler.handleController (1, 2, 20);   // another controller does nothing here
    EXPECT_EQ (rig.activeVoices()[0]->getLayerStates()[1].weight, 1.0f);
}

TEST (Sampler, PressureRelativePicksUpEachNoteAtItsOwnVelocity)
{
    struct Step { int value; bool follows; };
    struct Case { std::vector<Step> steps; };
    // A note struck at velocity 100 follows the controller only once it has passed 100.
    const Case cases[] = {
        { { { 50, false }, { 99, false }, { 100, true }, { 60, true } } },          // rising from below
        { { { 127, true }, { 110, true } } },                                     // first move rises past it
        { { { 120, true }, { 127, true } } },
    };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.addSample ("a", constant (441000));
        rig.addSound (0, 127, 60, { EngineRig::layer ({ "a" }) }).xFade = true;
        rig.build();
        *rig.params.pressureMode = 2;
        *rig.params.pressureController = 1;

        rig.sampler.noteOn (1, 60, 100.0f / 127.0f);
        auto* v = rig.activeVoices().at (0);
        // Before the pick-up the strike velocity sets the weight, here 0.787 squared, about 0.62.
        EXPECT_FLOAT_EQ (v->getLayerStates()[0].weight, 100.0f / 127.0f * 100.0f / 127.0f);

        for (const auto& s : c.steps)
        {
            rig.sampler.handleController (1, 1, s.value);
            EXPECT_EQ (v->pickedUp, s.follows) << s.value;
            if (s.follows)
            {
                EXPECT_FLOAT_EQ (v->getVelocityGain(), (float) s.value / 127.0f) << s.value;
            }
        }
    }

    // Falling: the controller comes from above and takes over once at or below the velocity.
    EngineRig rig;
    rig.addSample ("a", constant (441000));
    rig.addSound (0, 127, 60, { EngineRig::layer ({ "a" }) });
    rig.build();
    *rig.params.pressureMode = 2;
    // Sent before the note, so that the controller starts above the strike velocity of 100. Then
    // 110 is still above it and 100 is the first value to reach it.
    rig.sampler.handleController (1, 1, 127);
    rig.sampler.noteOn (1, 60, 100.0f / 127.0f);
    auto* v = rig.activeVoices().at (0);
    rig.sampler.handleController (1, 1, 110);
    EXPECT_FALSE (v->pickedUp);
    rig.sampler.handleController (1, 1, 100);
    EXPECT_TRUE (v->pickedUp);
}

TEST (Sampler, TheSustainPedalHoldsNotesUnlessItIsThePressureController)
{
    for (const auto pedalIsPressure : { false, true })
    {
        PatchRig rig;
        rig.ready();
        *rig.params.pressureMode = pedalIsPressure ? 1 : 0;
        *rig.params.pressureController = 64;

        // The key goes down before the pedal and up while it is down, which is the case a sustain
        // pedal holds. As the pressure controller, 64 only sets the level and the note-off ends
        // the note.
        rig.sampler.noteOn (1, 60, 1.0f);
        rig.sampler.handleController (1, 64, 127);
        rig.sampler.noteOff (1, 60, 0.0f, true);

        EXPECT_EQ (rig.sounding().size(), pedalIsPressure ? 0u : 1u) << pedalIsPressure;

        rig.sampler.handleController (1, 64, 0);
        EXPECT_TRUE (rig.sounding().empty());
    }
}

TEST (Sampler, WithoutAPatchEveryHandlerDoesNothing)
{
    PatchRig rig;
    rig.ready();
    rig.sampler.setPatch (nullptr);

    rig.sampler.noteOn (1, 60, 1.0f);
    rig.sampler.handlePitchWheel (1, 0);
    rig.sampler.handleController (1, 64, 127);
    EXPECT_TRUE (rig.activeVoices().empty());

    // The patch is put back so that the silence that follows can only come from the channel
    // numbers.
    rig.sampler.setPatch (&rig.patch);
    rig.sampler.noteOn (0, 60, 1.0f);
    rig.sampler.noteOn (17, 60, 1.0f);
    EXPECT_TRUE (rig.activeVoices().empty()) << "channels outside 1..16 are ignored";
}

TEST (Sampler, AFreeVoiceComesFirstThenTheOldestReleasedOneIsStolen)
{
    PatchRig rig (3);
    rig.ready();

    rig.sampler.noteOn (1, 50, 1.0f);
    rig.sampler.noteOn (1, 60, 1.0f);
    rig.sampler.noteOn (1, 70, 1.0f);
    rig.sampler.noteOff (1, 60, 0.0f, true);
    rig.sampler.noteOff (1, 70, 0.0f, true);
    ASSERT_EQ (rig.released().size(), 2u);

    // All three voices are busy: the oldest released one (key 60) is taken, the held lowest
    // note is spared.
    juce::SynthesiserVoice* key60 = nullptr;
    // Key 60 is already released, so soundingOn() would not find it; the search has to go through
    // all active voices.
    for (auto* v : rig.activeVoices())
        if (v->getNote() == 60)
            key60 = v;

    rig.sampler.noteOn (1, 80, 1.0f);
    EXPECT_EQ (rig.soundingOn (80), key60);
    EXPECT_NE (rig.soundingOn (50), nullptr);

    // The oldest voice on the same key is the first choice: key 50 again takes its own voice,
    // although that voice is the protected lowest note, and the unprotected key 80 keeps
    // sounding.
    rig.sampler.noteOn (1, 90, 1.0f);
    // Key 90 has taken the last released voice, key 70. From here 50, 80 and 90 are all held, so
    // the next note must steal a held one.
    auto* key50 = rig.soundingOn (50);
    auto* key80 = rig.soundingOn (80);
    ASSERT_NE (key50, nullptr);
    ASSERT_NE (key80, nullptr);

    rig.sampler.noteOn (1, 50, 1.0f);
    EXPECT_EQ (rig.soundingOn (50), key50);
    EXPECT_EQ (rig.soundingOn (80), key80);
    EXPECT_NE (rig.soundingOn (90), nullptr);
}

TEST (Sampler, WithNoReleasedVoiceAPedalHeldOneIsStolenThenTheOldestSparingTheOuterNotes)
{
    // Every voice is busy and none is released when key 72 comes.
    struct Case
    {
        const char* what;
        int numVoices;
        bool pedal;
        std::vector<int> keys;     // pressed in this order
        int lifted;                // key let go (the pedal holds it), or -1
        std::vector<int> after;    // the keys of the active voices, in order
    };

    // In the second row 67 is the oldest but also the highest, and 60 comes next but is the
    // lowest, so 62 goes. In the third row both notes are outer ones, and 64 gives way so that the
    // lowest stays.
    const Case cases[] = {
        { "a note only the pedal holds goes before older held ones", 4, true, { 60, 62, 64, 67 }, 64, { 60, 62, 67, 72 } },
        { "the oldest held note goes, the lowest and highest are spared", 4, false, { 67, 60, 62, 64 }, -1, { 60, 64, 67, 72 } },
        { "with only the outer notes left, the highest goes", 2, false, { 60, 64 }, -1, { 60, 72 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatchRig rig (c.numVoices);
        rig.ready();

        if (c.pedal)
            rig.sampler.handleController (1, 64, 127);

        for (auto key : c.keys)
            rig.sampler.noteOn (1, key, 1.0f);

        if (c.lifted >= 0)
            rig.sampler.noteOff (1, c.lifted, 0.0f, true);

        // A released voice would be stolen first and the rules under test would never be reached.
        ASSERT_TRUE (rig.released().empty());
        rig.sampler.noteOn (1, 72, 1.0f);

        std::vector<int> after;
        for (auto* v : rig.activeVoices())
            after.push_back (v->getNote());

        // Active voices come in no order the test relies on, so the keys are sorted before they
        // are compared.
        std::sort (after.begin(), after.end());
        EXPECT_EQ (after, c.after);
    }
}

TEST (Sampler, StopAllVoicesSilencesAtOnce)
{
    PatchRig rig;
    rig.ready();
    rig.sampler.noteOn (1, 60, 1.0f);
    rig.sampler.noteOn (1, 62, 1.0f);
    // The return value is the size of the voice pool, not the two notes that were sounding.
    EXPECT_EQ (rig.sampler.stopAllVoices(), 8);
    EXPECT_TRUE (rig.activeVoices().empty());
    EXPECT_EQ (rig.render (64).getMagnitude (0, 64), 0.0f);
}

TEST (Sampler, PitchNotesBelowKeyZeroAreUsedAsGiven)
{
    // St Retrigger with the wheel 12 semitones down: key 5 plays at pitch -7, whether it is
    // struck while bent or restarted by the wheel; a sound displaced below key 0 covers it.
    struct Case { const char* path; int key; int soundFrom; int expectedPitch; };
    // The first row's sound starts at key 0, yet a voice is still expected at pitch -7. The
    // restarted rows use a sound that reaches down to -24 and so covers the lowered pitch.
    const Case cases[] = {
        { "struck while bent", 5, 0, -7 },
        { "struck while bent", 12, 0, 0 },
        { "restarted by the wheel", 5, -24, -7 },
        { "restarted by the wheel", 0, -24, -12 },
    };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.addSample ("a", constant (441000));
        rig.addSound (c.soundFrom, 127, 60, { EngineRig::layer ({ "a" }) });
        rig.build();
        *rig.params.pitchWheelMode = 3;
        *rig.params.pitchWheelRange = 12;

        // The path is decided only by whether the wheel moves before or after the note-on.
        const auto whileBent = std::string (c.path) == "struck while bent";

        if (whileBent)
            rig.sampler.handlePitchWheel (1, 0);

        rig.sampler.noteOn (1, c.key, 1.0f);

        if (! whileBent)
            rig.sampler.handlePitchWheel (1, 0);

        XFadeSamplerVoice* voice = nullptr;
        // A restart leaves the old voice fading beside the new one, so released voices are passed
        // over.
        for (auto* v : rig.activeVoices())
            if (! v->isEnvelopeReleased())
                voice = v;

        ASSERT_NE (voice, nullptr) << c.path << " " << c.key;
        EXPECT_EQ (voice->getNote(), c.key) << c.path;
        EXPECT_EQ (voice->getPitchKey(), c.expectedPitch) << c.path << " " << c.key;
        // No limit at key 0 may apply here either: pitch -7 is 67 semitones below the root, an
        // increment of about 0.021.
        EXPECT_FLOAT_EQ (voice->getLayerStates().at (0).increment, std::pow (2.0f, (float) (c.expectedPitch - 60) / 12.0f))
            << c.path << " " << c.key;
    }
}

TEST (Sampler, ARetriggerRestartsHeldAndPedalHeldNotesButNotReleasedOnes)
{
    // Sustain (64) and sostenuto (66): a note whose key is up but a pedal holds is restarted,
    // and the restarted note still belongs to the pedal, so lifting it ends the note.
    for (const auto pedal : { 64, 66 })
    {
        PatchRig rig;
        rig.ready();
        *rig.params.pitchWheelMode = 3;
        *rig.params.pitchWheelRange = 12;

        rig.sampler.noteOn (1, 60, 1.0f);
        rig.sampler.noteOn (1, 64, 0.5f);
        rig.sampler.noteOn (1, 67, 1.0f);
        rig.sampler.noteOff (1, 67, 0.0f, true);        // released: left to fade
        rig.sampler.noteOn (1, 70, 1.0f);
        // The order matters: the pedal goes down after key 67 is released, so it cannot hold that
        // one, and before key 70 is lifted, so it does hold that. Sostenuto catches only notes
        // sounding at this moment.
        rig.sampler.handleController (1, pedal, 127);
        rig.sampler.noteOff (1, 70, 0.0f, true);        // held by the pedal: restarted
        rig.sampler.noteOn (2, 72, 1.0f);               // another channel: untouched
        auto* otherChannel = rig.soundingOn (72);
        ASSERT_EQ (rig.released().size(), 1u) << pedal;

        // Three restarts on top of five active voices use exactly the eight in the rig. One more
        // note would bring in voice stealing and upset the counts below.
        rig.sampler.handlePitchWheel (1, 16383);        // +12

        std::map<int, int> pitchOfKey;
        for (auto* v : rig.sounding())
            pitchOfKey[v->getNote()] = v->getPitchKey();

        EXPECT_EQ (pitchOfKey, (std::map<int, int> { { 60, 72 }, { 64, 76 }, { 70, 82 }, { 72, 72 } })) << pedal;
        EXPECT_EQ (rig.soundingOn (72), otherChannel);
        EXPECT_FLOAT_EQ (rig.soundingOn (64)->getVelocity(), 0.5f);
        EXPECT_EQ (rig.released().size(), 4u) << "the three restarted notes fade, the released one goes on fading";

        // Pedal up: the restarted pedal note ends. Held keys keep sounding after the sustain
        // pedal; the framework's sostenuto ends every note it caught, held or not.
        rig.sampler.handleController (1, pedal, 0);
        EXPECT_EQ (rig.soundingOn (70), nullptr) << pedal;
        EXPECT_EQ (rig.soundingOn (60) != nullptr, pedal == 64) << pedal;
        EXPECT_EQ (rig.soundingOn (64) != nullptr, pedal == 64) << pedal;
    }
}

TEST (Sampler, ReleasingAKeySwitchReleasesNoPlayedNote)
{
    // With the playing range shifted by 12, key 38 plays as key 26, the number of a key switch.
    for (const auto permanent : { false, true })
    {
        PatchRig rig;
        rig.patch.keyswitchRangeFromKey = 24;
        rig.patch.keyswitchRangeToKey = 35;
        rig.patch.keyswitches = { keyswitch (2, zp::KeyswitchType::soundSet, 1, permanent) };
        rig.ready();
        *rig.params.plRangeShift = 12;

        // Key 38 lies outside the switch range, which has not moved, so it plays as a note and its
        // voice carries the number 26.
        rig.sampler.noteOn (1, 38, 1.0f);
        ASSERT_NE (rig.soundingOn (26), nullptr);

        // This 26 is the real switch key. Its note-off must not be matched to the voice that
        // merely has the same number after the shift.
        rig.sampler.noteOn (1, 26, 1.0f);
        rig.sampler.noteOff (1, 26, 0.0f, true);
        EXPECT_NE (rig.soundingOn (26), nullptr) << permanent;

        rig.sampler.noteOff (1, 38, 0.0f, true);
        EXPECT_EQ (rig.soundingOn (26), nullptr) << "its own key still releases it";
    }
}
