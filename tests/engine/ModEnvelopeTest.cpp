#include "engine/ModEnvelope.h"

#include <gtest/gtest.h>

using Stage = zp::ModEnvelope::Stage;

namespace
{
constexpr double rate = 1000.0;   // a sample a millisecond, so the times below are whole samples

struct Point { int ms; float level; Stage stage; };

/** Advances to each point in steps of stepSize (the last step of each stretch shorter) and checks
    level and stage there. noteOffAt < 0: no release. */
void expectPoints (zp::ModEnvelope& e, const std::vector<Point>& points, int stepSize, int noteOffAt = -1)
{
    int at = 0;
    e.noteOn();

    if (noteOffAt == 0)
        e.noteOff();

    for (const auto& p : points)
    {
        for (; at < p.ms;)
        {
            auto n = juce::jmin (stepSize, p.ms - at);

            if (noteOffAt > at)
                n = juce::jmin (n, noteOffAt - at);

            e.advance (n);
            at += n;

            if (at == noteOffAt)
                e.noteOff();
        }

        EXPECT_NEAR (e.value(), p.level, 1.0e-6f) << p.ms << " ms, steps of " << stepSize;
        EXPECT_EQ (e.getStage(), p.stage) << p.ms << " ms, steps of " << stepSize;
    }
}

zp::ModEnvelope made (double d, double a, double h, double dec, float s, double r)
{
    zp::ModEnvelope e;
    e.prepare (rate);
    e.setParameters (d, a, h, dec, s, r);
    return e;
}
} // namespace

TEST (ModEnvelope, StagesReachTheirLevelsOnTime)
{
    // Delay 100 ms, attack 200, hold 100, decay 400 to 0.5, release 300 ms from the note-off at 1 s.
    auto e = made (0.1, 0.2, 0.1, 0.4, 0.5f, 0.3);
    const std::vector<Point> points {
        { 0, 0.0f, Stage::delay }, { 50, 0.0f, Stage::delay }, { 120, 0.1f, Stage::attack },
        { 150, 0.25f, Stage::attack }, { 200, 0.5f, Stage::attack }, { 320, 1.0f, Stage::hold },
        { 350, 1.0f, Stage::hold }, { 410, 0.9875f, Stage::decay }, { 600, 0.75f, Stage::decay },
        { 850, 0.5f, Stage::sustain }, { 999, 0.5f, Stage::sustain }, { 1000, 0.5f, Stage::release },
        { 1150, 0.25f, Stage::release }, { 1240, 0.1f, Stage::release }, { 1310, 0.0f, Stage::idle },
        { 2000, 0.0f, Stage::idle },
    };

    // The same levels at any step size: the points are off the stage boundaries, so most steps
    // but the single samples cross one.
    for (auto stepSize : { 1, 7, 32, 250 })
        expectPoints (e, points, stepSize, 1000);
}

TEST (ModEnvelope, AReleaseRunsFromWhereverTheLevelIs)
{
    struct Case { int noteOffAt; float from; };
    // Attack 100 ms, hold 100, decay 200 to 0.2, release 100 ms.
    const Case cases[] { { 0, 0.0f }, { 30, 0.3f }, { 150, 1.0f }, { 250, 0.8f }, { 500, 0.2f } };

    for (const auto& c : cases)
    {
        auto e = made (0.0, 0.1, 0.1, 0.2, 0.2f, 0.1);
        const std::vector<Point> points {
            { c.noteOffAt, c.from, Stage::release },
            { c.noteOffAt + 50, c.from * 0.5f, Stage::release },
            { c.noteOffAt + 100, 0.0f, Stage::idle },
        };
        expectPoints (e, points, 32, c.noteOffAt);
    }
}

TEST (ModEnvelope, StagesOfZeroLengthArePassedOver)
{
    auto e = made (0.0, 0.0, 0.0, 0.0, 0.6f, 0.0);
    e.noteOn();
    EXPECT_EQ (e.getStage(), Stage::sustain);
    EXPECT_EQ (e.value(), 0.6f);
    e.noteOff();
    EXPECT_EQ (e.getStage(), Stage::idle);
    EXPECT_FALSE (e.isActive());
    EXPECT_EQ (e.value(), 0.0f);

    auto attackOnly = made (0.0, 0.01, 0.0, 0.0, 0.3f, 0.0);
    attackOnly.noteOn();
    attackOnly.advance (5);
    EXPECT_NEAR (attackOnly.value(), 0.5f, 1.0e-6f);
    attackOnly.advance (5);
    EXPECT_EQ (attackOnly.value(), 0.3f) << "no hold or decay: straight to sustain";
}
