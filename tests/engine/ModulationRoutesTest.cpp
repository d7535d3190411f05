// Modulation routes heard through the real voice: a source (the note, a controller, pressure)
// moves a target, and the audio is measured; the curves are checked on the route function.

#include "EngineRig.h"
#include "ModulationFixture.h"

#include "engine/ModulationRoutes.h"

#include "support/AudioAnalysis.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using Route = zp::ModulationConfig::Route;

namespace
{
constexpr double routesRate = 44100.0;

float routesDecibels (float ratio) { return 20.0f * std::log10 (ratio); }

/** One sound on every key (centre 60) playing the frames, with the patch's modulation. */
struct RoutedRig : EngineRig
{
    RoutedRig (const std::vector<float>& frames, const zp::ModulationConfig& modulation)
    {
        addSample ("a", frames);
        addSound (0, 127, 60, { layer ({ "a" }) });
        patch.modulation = modulation;
        build (2);
        settings.releaseT = 0.01f;
    }
};

/** A square LFO 2 at 2 Hz swinging the pitch a semitone either way, its depth on the mod wheel. */
zp::ModulationConfig vibratoOnTheWheel()
{
    zp::ModulationConfig m;
    m.lfos[1] = zp::ModulationConfig::Lfo {};
    m.lfos[1]->shape = zp::ModulationConfig::LfoShape::square;
    m.lfos[1]->rate = 2.0f;
    m.lfos[1]->toPitch = 100.0f;
    m.routes = { route (Route::Source::controller, 1, Route::Target::lfoDepth, 1, 1.0f) };
    return m;
}

/** The pitch's swing in semitones over one LFO cycle starting at `from` (up, then down). */
double swingIn (const juce::AudioBuffer<float>& out, double from)
{
    const auto semitones = [&] (double a, double b)
    { return AudioAnalysis::semitonesBetween (441.0, AudioAnalysis::estimateFrequency (out, 0, a, b, routesRate)); };
    return (semitones (from + 0.02, from + 0.23) - semitones (from + 0.27, from + 0.48)) / 2.0;
}
} // namespace

TEST (ModulationRoutes, TheCurvesShapeTheSource)
{
    const struct { Route::Curve curve; float x; bool bipolar; float expected; } cases[] {
        { Route::Curve::linear, 0.25f, false, 0.25f },   { Route::Curve::linear, -0.5f, true, -0.5f },
        { Route::Curve::convex, 0.25f, false, 0.4375f }, { Route::Curve::convex, 1.0f, false, 1.0f },
        { Route::Curve::convex, -0.5f, true, -0.75f },   { Route::Curve::concave, 0.25f, false, 0.0625f },
        { Route::Curve::concave, -0.5f, true, -0.25f },  { Route::Curve::switched, 0.49f, false, 0.0f },
        { Route::Curve::switched, 0.5f, false, 1.0f },   { Route::Curve::switched, -0.1f, true, -1.0f },
        { Route::Curve::switched, 0.0f, true, 0.0f },    { Route::Curve::switched, 0.1f, true, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (zp::modulationroutes::shape (c.curve, c.x, c.bipolar), c.expected)
            << "curve " << (int) c.curve << " at " << c.x << (c.bipolar ? " (bipolar)" : "");

    EXPECT_FLOAT_EQ (zp::modulationroutes::keySource (90), 0.5f);
    EXPECT_FLOAT_EQ (zp::modulationroutes::keySource (0), -1.0f);
    EXPECT_FLOAT_EQ (zp::modulationroutes::keySource (127), 1.0f);
}

TEST (ModulationRoutes, VelocityMovesTheCutoffByItsShapedCents)
{
    // A 2-pole low-pass at 1 kHz, two octaves more at full velocity. The 4410 Hz partial falls as
    // the bilinear Butterworth response gives at the cutoff the route sets.
    auto frames = testsupport::sine (441.0, routesRate, 60000, 0.25f);
    const auto upper = testsupport::sine (4410.0, routesRate, 60000, 0.25f);

    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] += upper[i];

    const auto expectedDb = [] (double cutoffHz)
    {
        const auto r = std::tan (juce::MathConstants<double>::pi * 4410.0 / routesRate)
                     / std::tan (juce::MathConstants<double>::pi * cutoffHz / routesRate);
        return (float) (-10.0 * std::log10 (1.0 + r * r * r * r));
    };

    const struct { float velocity; Route::Curve curve; double cutoffHz; } cases[] {
        { 1.0f, Route::Curve::linear, 4000.0 },
        { 0.5f, Route::Curve::linear, 2000.0 },
        { 0.5f, Route::Curve::concave, 1000.0 * std::pow (2.0, 0.5) },
        { 0.25f, Route::Curve::switched, 1000.0 },
    };

    for (const auto& c : cases)
    {
        zp::ModulationConfig m;
        m.filter = zp::ModulationConfig::Filter {};
        m.filter->poles = 2;
        m.filter->cutoff = 1000.0f;
        m.routes = { route (Route::Source::velocity, 0, Route::Target::cutoff, 0, 2400.0f, c.curve) };
        RoutedRig filtered (frames, m), plain (frames, {});
        filtered.sampler.noteOn (1, 60, c.velocity);
        plain.sampler.noteOn (1, 60, c.velocity);
        const auto a = filtered.render (26000), b = plain.render (26000);
        const auto to = 0.1 + 200.0 / 441.0;
        EXPECT_NEAR (routesDecibels (AudioAnalysis::amplitudeAt (a, 0, 4410.0, 0.1, to, routesRate)
                                     / AudioAnalysis::amplitudeAt (b, 0, 4410.0, 0.1, to, routesRate)),
                     expectedDb (c.cutoffHz), 0.3f)
            << "velocity " << c.velocity << " curve " << (int) c.curve;
    }
}

TEST (ModulationRoutes, TheModWheelSetsTheVibratosDepthWhileTheNoteHolds)
{
    const auto frames = testsupport::sine (441.0, routesRate, 200000);

    for (const auto& [wheel, swing] : { std::pair { 0, 0.0 }, std::pair { 64, 64.0 / 127.0 }, std::pair { 127, 1.0 } })
    {
        RoutedRig rig (frames, vibratoOnTheWheel());
        rig.sampler.handleController (1, 1, wheel);
        rig.sampler.noteOn (1, 60, 1.0f);
        EXPECT_NEAR (swingIn (rig.render (22050), 0.0), swing, 0.03) << "wheel at " << wheel;
    }

    // Held with the wheel down, then the wheel pushed up at the start of the second cycle.
    RoutedRig rig (frames, vibratoOnTheWheel());
    rig.sampler.noteOn (1, 60, 1.0f);
    const auto before = rig.render (22050);
    rig.sampler.handleController (1, 1, 127);
    const auto after = rig.render (22050);
    EXPECT_NEAR (swingIn (before, 0.0), 0.0, 0.03);
    EXPECT_NEAR (swingIn (after, 0.0), 1.0, 0.03);

    // Another channel's wheel leaves the note alone.
    rig.sampler.handleController (2, 1, 0);
    EXPECT_NEAR (swingIn (rig.render (22050), 0.0), 1.0, 0.03);

    // Reset All Controllers takes the wheel back down.
    rig.sampler.handleController (1, zp::MidiControls::resetAllControllers, 0);
    EXPECT_NEAR (swingIn (rig.render (22050), 0.0), 0.0, 0.03);
}

TEST (ModulationRoutes, ResetAllControllersKeepsVolumeAndPanAndSetsExpressionFull)
{
    zp::MidiControls controls;
    for (const auto number : { 1, 7, 10, 11, 64 })
        controls.setController (3, number, 64);
    controls.setPitchWheel (3, 0);
    controls.setChannelPressure (3, 100);
    controls.setPolyPressure (3, 60, 100);
    controls.setController (4, 1, 127);

    controls.resetControllers (3);

    const auto& c = controls.channel (3);
    EXPECT_EQ (c.controllers[1], 0.0f);
    EXPECT_EQ (c.controllers[64], 0.0f);
    EXPECT_EQ (c.controllers[7], 64.0f / 127.0f);
    EXPECT_EQ (c.controllers[10], 64.0f / 127.0f);
    EXPECT_EQ (c.controllers[11], 1.0f);
    EXPECT_EQ (c.pitchWheel, 0.0f);
    EXPECT_EQ (c.channelPressure, 0.0f);
    EXPECT_EQ (c.polyPressure[60], 0.0f);
    EXPECT_EQ (controls.channel (4).controllers[1], 1.0f);   // other channels keep theirs
}

TEST (ModulationRoutes, PressureMovesTheLevelByItsDecibels)
{
    // -12 dB at full pressure: the channel's, or the note's own key's (not another key's).
    const auto frames = testsupport::sine (441.0, routesRate, 60000);
    const struct { Route::Source source; int key; int value; float expectedDb; } cases[] {
        { Route::Source::channelPressure, 60, 127, -12.0f },
        { Route::Source::channelPressure, 60, 64, -12.0f * 64.0f / 127.0f },
        { Route::Source::channelPressure, 60, 0, 0.0f },
        { Route::Source::polyPressure, 60, 127, -12.0f },
        { Route::Source::polyPressure, 61, 127, 0.0f },
    };

    for (const auto& c : cases)
    {
        zp::ModulationConfig m;
        m.routes = { route (c.source, 0, Route::Target::gainDb, 0, -12.0f) };
        RoutedRig rig (frames, m), plain (frames, {});
        rig.sampler.noteOn (1, 60, 1.0f);
        plain.sampler.noteOn (1, 60, 1.0f);
        rig.render (4410);
        plain.render (4410);

        if (c.source == Route::Source::channelPressure)
            rig.sampler.handleChannelPressure (1, c.value);
        else
            rig.sampler.handleAftertouch (1, c.key, c.value);

        const auto a = rig.render (8820), b = plain.render (8820);
        EXPECT_NEAR (routesDecibels (AudioAnalysis::rms (a, 0, 0.05, 0.2, routesRate) / AudioAnalysis::rms (b, 0, 0.05, 0.2, routesRate)),
                     c.expectedDb, 0.05f)
            << "source " << (int) c.source << " key " << c.key << " value " << c.value;
    }
}
