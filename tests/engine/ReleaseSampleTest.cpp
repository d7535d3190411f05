// Release samples as a player hears them: nothing on the note-on, a start when the note ends (its
// key, or the pedal that held it), the note-on's velocity, and a level that falls with the time
// the note sounded.

#include "EngineRig.h"
#include "TimedMidi.h"

#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

using timedMidi::on;
using timedMidi::off;
using timedMidi::cc;

namespace
{
// Both sounds take this number as their root and the tests play it, so samples run at their own
// speed and a frame of sample is a frame of output.
constexpr int key = 60;
// The layers differ by a factor of four, about 12 dB, so the measured level tells which one
// played; the level test allows only 0.5 dB.
constexpr float softLevel = 0.1f;
constexpr float hardLevel = 0.4f;
// The two sounds are panned hard to opposite sides, so each can be measured on its own channel.
constexpr int bodyChannel = 0;
constexpr int damperChannel = 1;

/** A body on the left that ends at once when released, and on the right a release sound of two
    velocity layers (steady levels). */
struct DamperRig : EngineRig
{
    // A hardFrames below 300000 swaps the hard layer's sample for one of that length with a loop
    // in its middle third. The full-length samples outlast every render here, so a sound that
    // stops was ended by the engine.
    explicit DamperRig (float releaseDecayDb = 0.0f, int hardFrames = 300000)
    {
        addSample ("body", std::vector<float> (300000, 0.25f));
        addSample ("soft", std::vector<float> (300000, softLevel));
        addSample ("hard", std::vector<float> (300000, hardLevel));
        addSample ("short", std::vector<float> ((size_t) hardFrames, hardLevel));
        addSound (0, 127, key, { layer ({ "body" }) }).pan = -1.0f;
        auto& damper = addSound (0, 127, key, { layer ({ "soft" }, 0.0f, 0.5f), layer ({ hardFrames < 300000 ? "short" : "hard" }, 0.5f, 1.0f) });
        // A sustain loop that a held note would stay in until its release.
        loops["short"] = { hardFrames / 3, 2 * hardFrames / 3, zp::LoopMode::sustain, 0, zp::CrossfadeCurve::automatic };
        damper.pan = 1.0f;
        damper.triggering.trigger = zp::NoteTrigger::release;
        damper.triggering.releaseDecayDb = releaseDecayDb;
        build();
        // The zero release time is what lets a test expect exact silence from the body on the very
        // frame the note ends.
        settings.releaseT = 0.0f;
    }

    // Counts the voices still active after a render, so a release sample that has played to its
    // end no longer counts.
    int releaseVoices()
    {
        auto n = 0;
        for (auto* v : activeVoices())
            n += v->getSound()->getConfig().triggering.startsOnRelease() ? 1 : 0;
        return n;
    }
};

// Passes the velocity through a MIDI message, which keeps only 7 bits: 0.3 becomes 38/127, about
// 0.299. Expected levels must use the rounded value.
float velocityOf (float v) { return juce::MidiMessage::noteOn (1, key, v).getFloatVelocity(); }
} // namespace

TEST (ReleaseSample, ItsLevelFallsWithTheTimeTheKeyWasHeldAndFollowsTheNoteOnVelocity)
{
    struct Case
    {
        float heldSeconds, decayDbPerSecond, velocity;
    };

    // The rows vary hold time, decay and velocity separately: 0.5 s at 40 dB/s should lose 20 dB,
    // a decay of 0 ignores the time held, and velocity 0.3 falls in the soft layer.
    const Case cases[] = {
        { 0.1f, 6.0f, 1.0f }, { 1.0f, 6.0f, 1.0f }, { 2.0f, 6.0f, 1.0f },
        { 1.0f, 0.0f, 1.0f }, { 0.5f, 40.0f, 1.0f }, { 1.0f, 6.0f, 0.3f }, { 0.25f, 0.0f, 0.7f },
    };

    // The level a release sample plays at when no time has passed, at full velocity.
    DamperRig reference;
    // This rig has no decay, so the 64 frames held cost nothing. Dividing by this level later
    // cancels whatever constant gain the pan and the engine apply.
    const auto full = timedMidi::render (reference.sampler, { on (0, key), off (64, key) }, 1000).getSample (damperChannel, 500);
    ASSERT_GT (full, 0.0f);

    for (const auto& c : cases)
    {
        const auto trace = std::to_string (c.heldSeconds) + " s held, " + std::to_string (c.decayDbPerSecond)
                         + " dB/s, velocity " + std::to_string (c.velocity);
        DamperRig rig (c.decayDbPerSecond);
        const auto upAt = (int) std::lround (c.heldSeconds * 44100.0f);
        const auto out = timedMidi::render (rig.sampler, { on (0, key, c.velocity), off (upAt, key) }, upAt + 1000);

        const auto v = velocityOf (c.velocity);
        const auto layerLevel = v > 0.5f ? hardLevel : softLevel;
        // Example: 1 s at 6 dB/s and velocity 0.3 gives -6 dB for the time, plus 20 log10 (0.1 *
        // 0.299 / 0.4), about -22.5 dB, so -28.5 dB in all.
        const auto expectedDb = -c.decayDbPerSecond * c.heldSeconds + 20.0f * std::log10 (layerLevel * v / hardLevel);
        const auto level = out.getSample (damperChannel, upAt + 500);

        // Must stay an assertion that stops the test, since the next line takes the logarithm of
        // this level.
        ASSERT_GT (level, 0.0f) << trace;
        EXPECT_NEAR (20.0f * std::log10 (level / full), expectedDb, 0.5f) << trace;
        EXPECT_EQ (AudioAnalysis::firstSampleAbove (out, damperChannel, 0.0f), upAt) << trace << ": nothing before the release";
    }
}

TEST (ReleaseSample, StartsWhenTheNoteEndsByItsKeyOrByThePedalThatHeldIt)
{
    struct Case
    {
        const char* name;
        std::vector<timedMidi::Event> events;
        int startsAt;   // -1: never
    };

    // Controller 64 is the sustain pedal and 66 the sostenuto. In the row with both, sustain holds
    // the key lifted at 1000, sostenuto catches it at 2000, and so lifting sustain at 3000 ends
    // nothing; the note lasts until 6000.
    const Case cases[] = {
        { "at the key's release", { on (0, key), off (3000, key) }, 3000 },
        { "the sustain pedal holds it to the pedal's release",
          { on (0, key), cc (500, 64, 127), off (3000, key), cc (6000, 64, 0) }, 6000 },
        { "a key played while the sustain pedal is down too",
          { cc (0, 64, 127), on (500, key), off (3000, key), cc (6000, 64, 0) }, 6000 },
        { "a key still down when the pedal comes up ends with the key",
          { on (0, key), cc (500, 64, 127), cc (2000, 64, 0), off (6000, key) }, 6000 },
        { "the sostenuto pedal holds a note sounding when it went down",
          { on (0, key), cc (500, 66, 127), off (3000, key), cc (6000, 66, 0) }, 6000 },
        { "and one the sustain pedal held",
          { on (0, key), cc (500, 64, 127), off (1000, key), cc (2000, 66, 127), cc (3000, 64, 0), cc (6000, 66, 0) }, 6000 },
        { "but not one played after it went down",
          { cc (0, 66, 127), on (500, key), off (3000, key), cc (6000, 66, 0) }, 3000 },
        { "all notes off ends it without one",
          { on (0, key), { 3000, juce::MidiMessage::allNotesOff (1) }, off (4000, key) }, -1 },
        { "no note-on starts one", { on (0, key), on (2000, key) }, -1 },
    };

    for (const auto& c : cases)
    {
        DamperRig rig;
        const auto out = timedMidi::render (rig.sampler, c.events, 8000);
        EXPECT_EQ (AudioAnalysis::firstSampleAbove (out, damperChannel, 0.0f), c.startsAt) << c.name;

        // The body's voice is released at the same sample: the note ends as the engine ends it.
        if (c.startsAt >= 0)
        {
            EXPECT_EQ (out.getSample (bodyChannel, c.startsAt), 0.0f) << c.name;
            EXPECT_GT (out.getSample (bodyChannel, c.startsAt - 1), 0.0f) << c.name;
        }
        // The samples are far longer than the 8000 frames rendered, so a second start would still
        // be active and would show up here.
        EXPECT_EQ (rig.releaseVoices(), c.startsAt >= 0 ? 1 : 0) << c.name << ": one release sample, once";
    }
}

TEST (ReleaseSample, ALaterKeyOrPedalDoesNotEndIt)
{
    DamperRig rig;
    // A pedal let go releases every note whose key is up; a new note on the key releases the
    // earlier ones of its layer.
    const auto out = timedMidi::render (rig.sampler, { on (0, key), off (1000, key), cc (2000, 64, 127), cc (2500, 64, 0),
                                                       on (3000, key) }, 8000);
    // The release sample starts at 1000, so 1500 lies before the pedal moves and the new key, and
    // 7999 after them. The last key is never lifted, so it adds no second release sample to this
    // channel.
    EXPECT_EQ (out.getSample (damperChannel, 7999), out.getSample (damperChannel, 1500)) << "it plays out at its level";
}

TEST (ReleaseSample, ASustainLoopOfItsSamplesIsNotPlayed)
{
    // With 3000 frames the loop runs from 1000 to 2000. Started at frame 100, the sample must end
    // at 3100; a loop that was followed would carry it past that.
    DamperRig rig (0.0f, 3000);
    const auto out = timedMidi::render (rig.sampler, { on (0, key), off (100, key) }, 8000);
    EXPECT_GT (out.getSample (damperChannel, 3000), 0.0f);
    EXPECT_EQ (AudioAnalysis::firstSampleAbove (out, damperChannel, 0.0f, 3100), -1) << "it ends with its samples";
    EXPECT_EQ (rig.releaseVoices(), 0);
}

TEST (ReleaseSample, SoundsTheSameHoweverTheBlocksAreSplit)
{
    // Here 64 is a key in on and off but the sustain pedal in cc. Both keys are lifted while the
    // pedal is down, so two release samples start together at 20000, with different hold times and
    // velocities.
    const std::vector<timedMidi::Event> events { on (0, key, 0.8f), on (100, 64, 0.3f), cc (3000, 64, 127), off (5000, key),
                                                 off (9000, 64), cc (20000, 64, 0), on (21000, key), off (30011, key) };
    DamperRig whole (6.0f);
    const auto reference = timedMidi::render (whole.sampler, events, 40000);

    for (const unsigned seed : { 4u, 5u, 6u })
    {
        DamperRig split (6.0f);
        const auto out = timedMidi::render (split.sampler, events, 40000, timedMidi::randomBlockSizes (seed));

        // The comparison is exact: with a decay of 6 dB/s, counting the time held from a block's
        // start instead of the event's own frame would change the level.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 40000; ++i)
                ASSERT_EQ (out.getSample (channel, i), reference.getSample (channel, i)) << "seed " << seed << " sample " << i;
    }
}
