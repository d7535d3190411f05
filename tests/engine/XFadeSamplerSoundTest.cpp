/*
 * Starts notes on a small sampler and checks which layers and samples a sound gives the voice, and
 * at what weight. A rig gets its samples and sounds first, then build, then parameters and notes;
 * the results are read from the active voices' layer states. Nothing is rendered, so a voice is
 * seen just as the note start or the last controller left it. Two tests construct a sound directly
 * from a configuration instead, and one exercises the random generator alone.
 */
#include "EngineRig.h"

#include "engine/RoundRobinRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <set>

namespace
{
std::vector<float> constant (int n, float value = 0.5f) { return std::vector<float> ((size_t) n, value); }

/** The names of the samples each layer of a voice plays. */
std::vector<std::string> sampleNames (const XFadeSamplerVoice& v)
{
    std::vector<std::string> names;
    // Every layer needs a sample here, since the pointer is followed without a check.
    for (const auto& s : v.getLayerStates())
        names.push_back (s.sample->name);
    return names;
}

/** Three evenly spaced layers, as the configuration's velLayers form gives them. */
std::vector<SoundElementConfig> threeLayers()
{
    std::vector<SoundElementConfig> layers;
    // The numbers are the layer's lower end, its upper end and where its fade-out ends. Layer 0
    // gets 0, 1/3 and 2/3, so it fades out across the whole of layer 1. For the last layer 4/3 is
    // cut to 1, its own upper end, which leaves it no fade.
    for (int d = 0; d < 3; ++d)
        layers.push_back (EngineRig::layer ({ "s" + std::to_string (d) }, (float) d / 3.0f, (float) (d + 1) / 3.0f,
                                            std::min (1.0f, (float) (d + 2) / 3.0f)));
    return layers;
}

struct ThreeLayerRig : EngineRig
{
    explicit ThreeLayerRig (bool xFade)
    {
        for (int d = 0; d < 3; ++d)
            addSample ("s" + std::to_string (d), constant (44100));

        // The flag belongs to the configuration, so it is set before build turns that into the
        // sampler's sound.
        addSound (0, 127, 60, threeLayers()).xFade = xFade;
        build();
    }

    XFadeSamplerVoice& play (float velocity)
    {
        sampler.noteOn (1, 60, velocity);
        // front() on an empty list is undefined, so the note must have started a voice. The
        // reference is to the voice itself, not to the temporary list, and must not outlive the
        // rig.
        return *activeVoices().front();
    }
};
} // namespace

TEST (XFadeSamplerSound, KeyRangeIncludesBothEnds)
{
    EngineRig rig;
    rig.addSample ("a", constant (10));
    rig.addSound (36, 48, 40, { EngineRig::layer ({ "a" }) });
    rig.build();

    auto* sound = dynamic_cast<XFadeSamplerSound*> (rig.sampler.getSound (0).get());
    // An assertion that ends the test, because the pointer is followed below.
    ASSERT_NE (sound, nullptr);

    for (const auto& [key, applies] : { std::pair { 35, false }, { 36, true }, { 48, true }, { 49, false } })
        EXPECT_EQ (sound->appliesToNote (key), applies) << key;

    EXPECT_TRUE (sound->appliesToChannel (1));
    EXPECT_TRUE (sound->appliesToChannel (16));
}

TEST (XFadeSamplerSound, ListsEveryMissingSampleOnItsOwnLine)
{
    EngineRig rig;
    rig.addSample ("a", constant (10));
    SoundConfig config;
    config.elements = { EngineRig::layer ({ "a", "gone" }), EngineRig::layer ({ "also gone" }) };

    std::string text = "Samples not loaded:\n\n";
    // Missing names are appended in layer order, so the heading already in the text survives. The
    // configuration is declared first and therefore outlives the sound made from its address.
    XFadeSamplerSound::Ptr sound (new XFadeSamplerSound (&config, rig.bin, text));

    EXPECT_FALSE (sound->allSamplesFound());
    EXPECT_EQ (text, "Samples not loaded:\n\ngone\nalso gone\n");
    ASSERT_EQ (sound->getNumLayers(), 2);
    EXPECT_EQ (sound->getLayer (0).sampleEntries.size(), 1u);
    // A layer that found none of its samples is kept, empty, so layer numbers still match the
    // configuration's.
    EXPECT_EQ (sound->getLayer (1).sampleEntries.size(), 0u);
}

TEST (XFadeSamplerSound, RoundRobinIsSharedByAllVoicesOfTheSound)
{
    struct Case { zp::RoundRobinMode type; std::vector<std::string> expected; };
    // Five held keys use five voices, so a, b, c, a, b can only come from a position kept outside
    // the voice. A position per voice would give "a" each time, which is what off gives by design.
    const Case cases[] = {
        { zp::RoundRobinMode::cycle, { "a", "b", "c", "a", "b" } },
        { zp::RoundRobinMode::off, { "a", "a", "a", "a", "a" } },
    };

    for (const auto& c : cases)
    {
        EngineRig rig;
        for (const auto* name : { "a", "b", "c" })
            rig.addSample (name, constant (44100));

        rig.addSound (0, 127, 60, { EngineRig::layer ({ "a", "b", "c" }, 0.0f, 1.0f, 1.0f, c.type) });
        rig.build (8);

        std::vector<std::string> played;
        for (int key = 60; key < 65; ++key)
        {
            rig.sampler.noteOn (1, key, 0.8f);

            // Earlier notes are still held, so the new voice is found by its key and not by its
            // place in the list.
            for (auto* v : rig.activeVoices())
                if (v->getNote() == key)
                    played.push_back (sampleNames (*v).at (0));
        }

        // Five active voices show that no note took over the voice of another.
        EXPECT_EQ (rig.activeVoices().size(), 5u);
        EXPECT_EQ (played, c.expected) << "type " << (int) c.type;
    }
}

TEST (XFadeSamplerSound, RandomRoundRobinReachesEverySampleAndUnknownCodesNone)
{
    EngineRig rig;
    for (const auto* name : { "a", "b", "c" })
        rig.addSample (name, constant (10));

    SoundConfig config;
    config.elements = { EngineRig::layer ({ "a", "b", "c" }, 0, 1, 1, zp::RoundRobinMode::random),
                        EngineRig::layer ({ "a", "b", "c" }, 0, 1, 1, (zp::RoundRobinMode) 7),
                        EngineRig::layer ({}, 0, 1, 1, zp::RoundRobinMode::cycle) };
    XFadeSamplerSound::Ptr sound (new XFadeSamplerSound (&config, rig.bin, rig.missingSamples));

    // The draws come from the engine's own lock-free generator: the C library's, whose rand()
    // takes a lock, is left exactly where it was.
    std::srand (7);
    // The first number after seeding with 7 is kept, then the same seed is set again. One call to
    // rand() during the draws would shift the sequence and change the number compared below.
    const auto untouched = std::rand();
    std::srand (7);
    // The fixed seed makes the counts the same on each run, so the tolerance below cannot fail by
    // chance.
    zp::RoundRobinRandom::seed (1);

    std::map<std::string, int> seen;
    for (int i = 0; i < 3000; ++i)
        ++seen[sound->getLayer (0).pickSample()->name];

    EXPECT_EQ (std::rand(), untouched);
    // A sample that was never drawn has no entry in the map, so the loop below would pass over it;
    // the size is what catches it.
    ASSERT_EQ (seen.size(), 3u);

    for (const auto& [name, count] : seen)
        EXPECT_NEAR (count, 1000, 150) << name;

    EXPECT_EQ (sound->getLayer (1).pickSample(), nullptr);
    // An empty layer yields null, so callers have to test the result before using it.
    EXPECT_EQ (sound->getLayer (2).pickSample(), nullptr);
}

TEST (XFadeSamplerSound, RandomDrawsStayInRangeForAnyCount)
{
    zp::RoundRobinRandom::seed (12345);

    // The largest int is included to catch arithmetic on the bound that overflows.
    for (const auto n : { 1, 2, 3, 7, 1000, std::numeric_limits<int>::max() })
        for (int i = 0; i < 1000; ++i)
        {
            const auto r = zp::RoundRobinRandom::nextBelow (n);
            ASSERT_TRUE (r >= 0 && r < n) << n << " gave " << r;
        }

    // A count of zero or less gives 0, which is no valid index into an empty list: the caller must
    // rule that case out itself.
    EXPECT_EQ (zp::RoundRobinRandom::nextBelow (0), 0);
    EXPECT_EQ (zp::RoundRobinRandom::nextBelow (-5), 0);
}

TEST (XFadeSamplerSound, ThreeEvenLayersCrossFadeAtVelocity64)
{
    const auto x = 64.0f / 127.0f;

    {
        ThreeLayerRig rig (true);
        auto& v = rig.play (x);
        const auto& layers = v.getLayerStates();
        // The fade is linear over the third from 1/3 to 2/3. At x = 0.504 it is (0.504 - 0.333) x
        // 3 = 0.512 of the way, and both shares are scaled by the velocity gain x, so the two
        // weights add up to x.
        EXPECT_NEAR (layers[0].weight, (1.0f - (x - 1.0f / 3.0f) * 3.0f) * x, 1.0e-6f);
        EXPECT_NEAR (layers[1].weight, (x - 1.0f / 3.0f) * 3.0f * x, 1.0e-6f);
        EXPECT_NEAR (layers[0].weight, 0.488f * 0.504f, 2.0e-3f);
        EXPECT_NEAR (layers[1].weight, 0.512f * 0.504f, 2.0e-3f);
        EXPECT_EQ (layers[2].weight, 0.0f);
        EXPECT_EQ (v.getFirstActiveLayer(), 0);
        EXPECT_EQ (v.getLastActiveLayer(), 1);
    }
    {
        ThreeLayerRig rig (false);
        auto& v = rig.play (x);
        const auto& layers = v.getLayerStates();
        // 0.504 lies between 1/3 and 2/3, so without the cross-fade the middle layer alone plays,
        // at the full velocity gain.
        EXPECT_EQ (layers[0].weight, 0.0f);
        EXPECT_FLOAT_EQ (layers[1].weight, x);
        EXPECT_EQ (layers[2].weight, 0.0f);
        EXPECT_EQ (v.getFirstActiveLayer(), 1);
        EXPECT_EQ (v.getLastActiveLayer(), 1);
    }
}

TEST (XFadeSamplerSound, VelocityCurveFollowsVeloSens)
{
    struct Case { float veloSens, velocity, expected; };
    // Up to 1 the sensitivity blends a flat response with a linear one: 1 - 0.5 + 0.5 x 0.5 =
    // 0.75. At 2 a velocity of 0.5 gives its square, 0.25.
    const Case cases[] = {
        { 0.0f, 1.0f / 127.0f, 1.0f }, { 0.0f, 1.0f, 1.0f },
        { 1.0f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.75f },
        { 2.0f, 0.5f, 0.25f },
    };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.addSample ("a", constant (100));
        rig.addSound (0, 127, 60, { EngineRig::layer ({ "a" }) });
        rig.build();
        *rig.params.veloSens = c.veloSens;

        rig.sampler.noteOn (1, 60, c.velocity);
        auto& v = *rig.activeVoices().front();
        EXPECT_FLOAT_EQ (v.getVelocityGain(), c.expected) << c.veloSens << " " << c.velocity;
        // A single layer over the whole range adds no fade or gain of its own, so its weight is
        // the velocity gain.
        EXPECT_FLOAT_EQ (v.getLayerStates()[0].weight, c.expected);
    }
}

TEST (XFadeSamplerSound, ALevelOnABoundaryBelongsToTheLowerLayer)
{
    for (const auto xFade : { false, true })
    {
        EngineRig rig;
        rig.addSample ("lo", constant (100));
        rig.addSample ("hi", constant (100));
        // Each fade-out ends at the layer's own upper end, so even with cross-fading on there is
        // no overlap to share the boundary.
        rig.addSound (0, 127, 60, { EngineRig::layer ({ "lo" }, 0.0f, 0.5f, 0.5f),
                                    EngineRig::layer ({ "hi" }, 0.5f, 1.0f, 1.0f) }).xFade = xFade;
        rig.build();

        // Exactly 0.5 is possible because the velocity is passed as a float; a 7-bit one would
        // have to be 63.5.
        rig.sampler.noteOn (1, 60, 0.5f);
        auto& v = *rig.activeVoices().front();
        EXPECT_EQ (v.getFirstActiveLayer(), 0) << xFade;
        EXPECT_EQ (v.getLastActiveLayer(), 0) << xFade;
        EXPECT_GT (v.getLayerStates()[0].weight, 0.0f);
        EXPECT_EQ (v.getLayerStates()[1].weight, 0.0f);
    }
}

TEST (XFadeSamplerSound, ASilencedLayerIsOutsideTheRangeExceptInPressureModes)
{
    for (const auto mode : { 0, 1, 2 })
    {
        EngineRig rig;
        rig.addSample ("a", constant (44100));
        rig.addSample ("b", constant (44100));
        rig.addSound (0, 127, 60, { EngineRig::layer ({ "a" }), EngineRig::layer ({ "b" }, 0.0f, 1.0f, 1.0f, zp::RoundRobinMode::off, -100.0f) });
        rig.build();
        *rig.params.pressureMode = mode;

        rig.sampler.noteOn (1, 60, 0.8f);
        auto& v = *rig.activeVoices().front();
        EXPECT_EQ (v.getLayerStates()[1].weight, 0.0f);
        EXPECT_EQ (v.getFirstActiveLayer(), 0) << mode;
        // In modes 1 and 2 the range reaches layer 1 although its weight is 0, so a layer inside
        // the active range cannot be assumed to sound.
        EXPECT_EQ (v.getLastActiveLayer(), mode == 0 ? 0 : 1) << mode;
    }
}

TEST (XFadeSamplerSound, WithoutCrossFadeInAPressureModeTheVelocityPicksTheLayer)
{
    // The controller moves the level through the velocity curve only; which layer sounds stays
    // the one the note's velocity chose.
    struct Case { float velocity; int controller; float lowWeight, highWeight; };
    // The level the controller sets may lie in the other layer's range: 127 is 1.0, in "hi", yet
    // the note at 0.3 stays on "lo" with weight 1. Likewise 20 is 0.157, in "lo", while the note
    // at 0.8 keeps "hi" at that weight.
    const Case cases[] = {
        { 0.3f, 127, 1.0f, 0.0f },
        { 0.3f, 32, 32.0f / 127.0f, 0.0f },
        { 0.8f, 20, 0.0f, 20.0f / 127.0f },
        { 0.8f, 127, 0.0f, 1.0f },
    };

    for (const auto mode : { 1, 2 })
    {
        for (const auto& c : cases)
        {
            // A new rig for each case, so no controller position or held note carries over from
            // the one before.
            EngineRig rig;
            rig.addSample ("lo", constant (44100));
            rig.addSample ("hi", constant (44100));
            rig.addSound (0, 127, 60, { EngineRig::layer ({ "lo" }, 0.0f, 0.5f, 0.5f), EngineRig::layer ({ "hi" }, 0.5f, 1.0f, 1.0f) });
            rig.build();
            *rig.params.veloSens = 1.0f;
            *rig.params.pressureMode = mode;
            *rig.params.pressureController = 1;

            rig.sampler.noteOn (1, 60, c.velocity);

            // Relative pressure takes over once the controller has crossed the velocity.
            if (mode == 2)
                rig.sampler.handleController (1, 1, c.velocity < 0.5f ? 0 : 127);

            rig.sampler.handleController (1, 1, c.controller);
            const auto& layers = rig.activeVoices().at (0)->getLayerStates();
            EXPECT_FLOAT_EQ (layers[0].weight, c.lowWeight) << mode << " " << c.velocity << " " << c.controller;
            EXPECT_FLOAT_EQ (layers[1].weight, c.highWeight) << mode << " " << c.velocity << " " << c.controller;
        }
    }
}
