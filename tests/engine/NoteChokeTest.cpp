// Choke groups as a drummer hears them: a note of one group fades out the sounding notes of the
// sounds that group chokes, on other keys, across key groups, and leaves every other sound alone.

#include "EngineRig.h"
#include "TimedMidi.h"

#include <gtest/gtest.h>

#include <cmath>

using timedMidi::on;
using timedMidi::off;

namespace
{
constexpr int victimKey = 46;   // the open hat
constexpr int tomKey = 45;      // between the hats, of an unrelated group
constexpr float victimLevel = 0.5f;
constexpr float tomLevel = 0.125f;

struct Placing
{
    int group;
    const char* chokedBy;
};

/** An open hat (a steady level) on 46, a tom on 45 and a silent choking stroke, each placed as
    the case says; two key groups split the hats. */
struct KitRig : EngineRig
{
    KitRig (Placing victim, Placing choker, int chokerKey, float chokeTime)
    {
        addSample ("open", std::vector<float> (200000, victimLevel));
        addSample ("tom", std::vector<float> (200000, tomLevel));
        addSample ("stroke", std::vector<float> (200000, 0.0f));
        place (addSound (victimKey, victimKey, victimKey, { layer ({ "open" }) }), victim).triggering.chokeTime = chokeTime;
        place (addSound (tomKey, tomKey, tomKey, { layer ({ "tom" }) }), { 7, "7" });
        place (addSound (chokerKey, chokerKey, chokerKey, { layer ({ "stroke" }) }), choker);
        patch.keyGroups = { keyGroup (40, 44), keyGroup (45, 50) };
        build();
    }

    static SoundConfig& place (SoundConfig& s, Placing p)
    {
        s.oneShot = true;
        s.triggering.chokeGroup = p.group;
        s.triggering.chokedBy = zp::SoundTriggering::parseGroups (p.chokedBy);
        return s;
    }
};

constexpr int victimAt = 300;
constexpr int chokeAt = 2000;
constexpr int length = 12000;

std::vector<timedMidi::Event> strokes (int chokerKey)
{
    return { on (0, tomKey), on (victimAt, victimKey), on (chokeAt, chokerKey), off (chokeAt + 40, chokerKey) };
}
} // namespace

TEST (NoteChoke, ANoteFadesOutTheSoundsItsGroupChokesAndNoOthers)
{
    struct Case
    {
        const char* name;
        Placing victim, choker;
        int chokerKey;
        float chokeTime;
        bool cut;
    };

    const Case cases[] = {
        { "a closed hat cuts the open hat, keys and a key group apart", { 1, "1" }, { 1, "" }, 42, 0.005f, true },
        { "the pedal cuts it in its own key group", { 1, "1" }, { 1, "" }, 44, 0.005f, true },
        { "a longer choke time fades longer", { 1, "1" }, { 1, "" }, 42, 0.05f, true },
        { "a sound cut by several groups, by any of them", { 1, "2 5" }, { 5, "" }, 42, 0.005f, true },
        { "a sound of another group cuts nothing", { 1, "1" }, { 2, "" }, 42, 0.005f, false },
        { "a sound in no group cuts nothing", { 1, "1" }, { 0, "" }, 42, 0.005f, false },
        { "a group chokes its own sounds when they name it", { 3, "3" }, { 3, "3" }, 48, 0.005f, true },
        { "and not when they do not", { 3, "" }, { 3, "" }, 48, 0.005f, false },
    };

    for (const auto& c : cases)
    {
        KitRig rig (c.victim, c.choker, c.chokerKey, c.chokeTime);
        const auto out = timedMidi::render (rig.sampler, strokes (c.chokerKey), length);
        const auto* x = out.getReadPointer (0);

        const auto tom = x[victimAt - 1];
        const auto hat = x[chokeAt - 1] - tom;
        ASSERT_GT (tom, 0.0f) << c.name;
        ASSERT_GT (hat, 0.0f) << c.name;

        if (! c.cut)
        {
            EXPECT_EQ (x[length - 1], x[chokeAt - 1]) << c.name << ": the open hat rings on";
            continue;
        }

        // A linear fade of chokeTime: no step on the way much larger than a sample's share of it
        // (the envelope counts in floats, so the last may be two shares; a cut would step by the
        // whole level), halfway at half the time, silent when it is over.
        const auto fade = (int) (44100.0f * c.chokeTime);
        auto largestStep = 0.0f;

        for (int i = chokeAt; i < chokeAt + fade + 4; ++i)
            largestStep = std::max (largestStep, std::abs (x[i] - x[i - 1]));

        EXPECT_LE (largestStep, 2.5f * hat / (float) fade) << c.name;
        EXPECT_NEAR (x[chokeAt + fade / 2] - tom, hat / 2.0f, hat * 0.01f) << c.name;
        EXPECT_GT (x[chokeAt + fade - 2] - tom, 0.0f) << c.name << ": still fading just before the end";
        EXPECT_EQ (x[chokeAt + fade + 1], tom) << c.name << ": the hat is silent after the fade, the tom untouched";
        EXPECT_EQ (x[length - 1], tom) << c.name;
    }
}

TEST (NoteChoke, AKeyLetGoDuringTheFadeDoesNotDrawItOut)
{
    KitRig rig ({ 1, "1" }, { 1, "" }, 42, 0.01f);
    rig.patch.sounds[0].oneShot = false;   // its key's release would take 0.1 s
    rig.settings.releaseT = 1.0f;
    auto events = strokes (42);
    events.push_back (off (chokeAt + 100, victimKey));

    const auto out = timedMidi::render (rig.sampler, events, length);
    EXPECT_EQ (out.getSample (0, chokeAt + 442), out.getSample (0, victimAt - 1));
}

TEST (NoteChoke, ChokesSoundTheSameHoweverTheBlocksAreSplit)
{
    auto events = strokes (42);
    events.push_back (on (5000, victimKey));
    events.push_back (on (5100, 42));
    events.push_back (on (7000, victimKey));
    events.push_back (on (7300, victimKey));

    KitRig whole ({ 1, "1" }, { 1, "" }, 42, 0.005f);
    const auto reference = timedMidi::render (whole.sampler, events, length);

    for (const unsigned seed : { 1u, 2u, 3u })
    {
        KitRig split ({ 1, "1" }, { 1, "" }, 42, 0.005f);
        const auto out = timedMidi::render (split.sampler, events, length, timedMidi::randomBlockSizes (seed));

        for (int i = 0; i < length; ++i)
            ASSERT_EQ (out.getSample (0, i), reference.getSample (0, i)) << "seed " << seed << " sample " << i;
    }
}
