/*
 * Checks the LFO's rate, shapes, fade-in, tempo sync, random values and start phase. Most tests
 * work as a voice would, with a note-on followed by turns of reading the value and advancing by a
 * number of samples. Shapes are also read directly at a phase given in cycles, which needs no
 * running note.
 */
#include "engine/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using Shape = zp::Lfo::Shape;

namespace
{
constexpr double rate = 48000.0;
// At 48000 Hz this gives 1500 values per second.
constexpr int step = 32;

// The note-on comes last, so the note starts with all settings in place.
zp::Lfo started (Shape shape, double hz, double delay = 0.0, double fade = 0.0)
{
    zp::Lfo lfo;
    lfo.prepare (rate);
    lfo.setShape (shape);
    lfo.setRateHz (hz);
    lfo.setDelayAndFade (delay, fade);
    lfo.noteOn();
    return lfo;
}

/** Values at every control step over a time, the first one at the note's start. */
std::vector<float> run (zp::Lfo& lfo, double seconds)
{
    std::vector<float> values;

    // The value is read before advancing, so the first one belongs to time zero; 20 seconds give
    // 30000 values.
    for (int n = 0; n < (int) (seconds * rate); n += step)
    {
        values.push_back (lfo.value());
        lfo.advance (step);
    }

    return values;
}

/** Rate from sign changes: two per cycle for every periodic shape here. */
double measuredHz (const std::vector<float>& values, double seconds)
{
    int changes = 0;

    // Zero counts as positive, so a shape that touches zero on its way through changes sign once
    // there, not twice. A saw changes sign once on its ramp and once at its jump.
    for (size_t i = 1; i < values.size(); ++i)
        if ((values[i - 1] < 0.0f) != (values[i] < 0.0f))
            ++changes;

    // A 2 Hz square over 20 seconds changes sign 79 times, as the 80th change would fall on the
    // end: 79 / 40 = 1.975 Hz, just inside the tolerance of 1.01 / 40 used by the callers.
    return changes / (2.0 * seconds);
}
} // namespace

TEST (Lfo, EveryShapeRunsAtItsRateAndSpansMinusOneToOne)
{
    constexpr double seconds = 20.0;

    for (auto shape : { Shape::sine, Shape::triangle, Shape::square, Shape::sawUp, Shape::sawDown })
        for (auto hz : { 0.5, 2.0, 7.3, 19.0 })
        {
            auto lfo = started (shape, hz);
            const auto values = run (lfo, seconds);
            // Counting whole sign changes is off by at most one of them.
            EXPECT_NEAR (measuredHz (values, seconds), hz, 1.01 / (2.0 * seconds)) << (int) shape << " at " << hz;

            const auto [lowest, highest] = std::minmax_element (values.begin(), values.end());
            // At 19 Hz a step is 1/79 of a cycle: the sampled peaks of the sine and triangle miss by that.
            EXPECT_NEAR (*highest, 1.0f, 0.05f) << (int) shape << " at " << hz;
            EXPECT_NEAR (*lowest, -1.0f, 0.05f) << (int) shape << " at " << hz;
            // Sampled peaks may fall short of 1, but there is no tolerance for going beyond it.
            EXPECT_LE (*highest, 1.0f);
            EXPECT_GE (*lowest, -1.0f);
        }
}

TEST (Lfo, ShapesHaveTheirValuesAtQuarterCycles)
{
    struct Case { Shape shape; float at0, at1, at2, at3; };   // at 0, 1/4, 1/2 and 3/4 of a cycle
    const Case cases[] {
        { Shape::sine,     0.0f,  1.0f,  0.0f, -1.0f },
        { Shape::triangle, 0.0f,  1.0f,  0.0f, -1.0f },
        { Shape::square,   1.0f,  1.0f, -1.0f, -1.0f },
        { Shape::sawUp,   -1.0f, -0.5f,  0.0f,  0.5f },
        { Shape::sawDown,  1.0f,  0.5f,  0.0f, -0.5f },
    };

    for (const auto& c : cases)
    {
        zp::Lfo lfo;
        lfo.setShape (c.shape);
        const float expected[] { c.at0, c.at1, c.at2, c.at3 };

        // Starting at cycle 3 also checks that whole cycles drop out: quarter 1 is read at phase
        // 3.25 and must equal the value at 0.25.
        for (int q = 0; q < 4; ++q)
            EXPECT_NEAR (lfo.shapeAt (3.0 + q * 0.25), expected[q], 1.0e-5f) << (int) c.shape << " quarter " << q;
    }
}

TEST (Lfo, DelayThenFadeRaiseTheDepthLinearly)
{
    struct Case { double seconds; float depth; };
    const Case cases[] { { 0.0, 0.0f }, { 0.25, 0.0f }, { 0.5, 0.0f }, { 0.75, 0.25f },
                         { 1.0, 0.5f }, { 1.25, 0.75f }, { 1.5, 1.0f }, { 3.0, 1.0f } };

    // A square always has magnitude 1, so the absolute value is the fade depth itself. With a
    // delay of 0.5 s and a fade of 1 s, the depth at 0.75 s is (0.75 - 0.5) / 1 = 0.25.
    auto lfo = started (Shape::square, 3.0, 0.5, 1.0);
    double at = 0.0;

    for (const auto& c : cases)
    {
        // Case times count from the note's start, but advance takes the distance from the previous
        // case: 0.5 s to 0.75 s is 12000 samples.
        const auto samples = (int) std::lround ((c.seconds - at) * rate);
        lfo.advance (samples);
        at = c.seconds;
        EXPECT_NEAR (lfo.getFadeDepth(), c.depth, 1.0e-6f) << c.seconds << " s";
        EXPECT_NEAR (std::abs (lfo.value()), c.depth, 1.0e-6f) << "a square is +-depth, at " << c.seconds << " s";
    }

    lfo.noteOn();
    EXPECT_EQ (lfo.getFadeDepth(), 0.0f) << "a new note starts the delay again";
}

TEST (Lfo, ARateInBeatsFollowsTheTempo)
{
    struct Case { double bpm, beats, hz; };
    // The rate is bpm / 60 / beats: 174 / 60 / 2 = 1.45 Hz.
    const Case cases[] { { 120.0, 1.0, 2.0 }, { 120.0, 0.25, 8.0 }, { 120.0, 4.0, 0.5 }, { 90.0, 0.5, 3.0 }, { 174.0, 2.0, 1.45 } };
    constexpr double seconds = 20.0;

    for (const auto& c : cases)
    {
        zp::Lfo lfo;
        lfo.prepare (rate);
        lfo.setRateInBeats (c.beats);
        lfo.setTempo (c.bpm);
        lfo.noteOn();
        EXPECT_DOUBLE_EQ (lfo.getRateHz(), c.hz);
        EXPECT_NEAR (measuredHz (run (lfo, seconds), seconds), c.hz, 1.01 / (2.0 * seconds)) << c.bpm << " bpm, " << c.beats << " beats";
    }

    // A tempo change mid-note changes the speed from then on.
    zp::Lfo lfo;
    lfo.prepare (rate);
    lfo.setRateInBeats (1.0);
    lfo.setTempo (120.0);
    lfo.noteOn();
    lfo.advance ((int) rate);
    lfo.setTempo (60.0);
    lfo.advance ((int) rate);
    // One second at 2 Hz and one at 1 Hz make 3 cycles. Applying the new tempo to the whole note
    // would give 2, so this shows that the phase already run is kept.
    EXPECT_NEAR (lfo.getPhaseCycles(), 3.0, 1.0e-9);
}

TEST (Lfo, RandomHoldsOneValuePerCycleSpreadEvenlyAndRepeatsPerSeed)
{
    constexpr int cycles = 20000;
    zp::Lfo lfo;
    lfo.setShape (Shape::random);
    lfo.setSeed (42u);

    std::set<float> distinct;
    double sum = 0.0, squares = 0.0;
    int bins[10] {};

    for (int c = 0; c < cycles; ++c)
    {
        const auto v = lfo.shapeAt (c + 0.1);
        ASSERT_EQ (lfo.shapeAt (c + 0.9), v) << "held through the cycle";
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
        distinct.insert (v);
        sum += v;
        squares += (double) v * v;
        // Ten bins of width 0.2: 0.5 gives 7.5 and lands in bin 7. The limit is needed because a
        // value just below 1 can round to 2 when 1 is added, which would index bin 10.
        ++bins[juce::jlimit (0, 9, (int) ((v + 1.0f) * 5.0f))];
    }

    // Leaves room for a few equal values among the 20000.
    EXPECT_GT ((int) distinct.size(), cycles - 20);
    EXPECT_NEAR (sum / cycles, 0.0, 0.02);
    // With a mean of zero, the mean square is the variance.
    EXPECT_NEAR (squares / cycles, 1.0 / 3.0, 0.02) << "the variance of a uniform -1 .. 1";

    // Each bin expects 2000 values, give or take 400.
    for (auto count : bins)
        EXPECT_NEAR (count, cycles / 10, cycles / 50);

    // Consecutive values are not correlated.
    double correlation = 0.0;
    for (int c = 1; c < cycles; ++c)
        correlation += (double) lfo.shapeAt (c) * lfo.shapeAt (c - 1);
    // Dividing the mean product by the variance of 1/3 gives the correlation coefficient.
    EXPECT_NEAR (correlation / cycles / (1.0 / 3.0), 0.0, 0.05);

    zp::Lfo same, other;
    same.setShape (Shape::random);
    same.setSeed (42u);
    other.setShape (Shape::random);
    other.setSeed (43u);
    int differing = 0;

    // The fresh LFO is read from cycle 0 while the first has already been read 20000 cycles on, so
    // a value must depend on seed and cycle alone, not on earlier calls.
    for (int c = 0; c < 100; ++c)
    {
        EXPECT_EQ (same.shapeAt (c), lfo.shapeAt (c));
        differing += other.shapeAt (c) != lfo.shapeAt (c) ? 1 : 0;
    }

    EXPECT_GT (differing, 95);
}

TEST (Lfo, RetriggerStartsAtPhaseZeroAndFreeRunningTakesTheClock)
{
    auto lfo = started (Shape::sine, 5.0);
    // Moves about 1.29 cycles in, where the sine is far from zero, so the check below cannot pass
    // without a restart.
    lfo.advance (12345);
    lfo.noteOn (0.25);
    EXPECT_NEAR (lfo.value(), 0.0f, 1.0e-6f) << "retriggered: the clock is ignored";

    lfo.setRetrigger (false);
    lfo.noteOn (0.25);
    EXPECT_NEAR (lfo.value(), 1.0f, 1.0e-5f) << "free-running: a quarter cycle in";
    // The fraction picks the point of the shape, here three quarters, while the whole cycles stay
    // in the phase.
    lfo.noteOn (7.75);
    EXPECT_NEAR (lfo.value(), -1.0f, 1.0e-5f);
    EXPECT_DOUBLE_EQ (lfo.getPhaseCycles(), 7.75);

    // Two free-running voices started at different times on the same clock stay in step.
    auto early = started (Shape::random, 5.0), late = started (Shape::random, 5.0);
    early.setRetrigger (false);
    late.setRetrigger (false);
    // The note-on sent by started() came before retrigger was turned off, so another is needed to
    // take the clock.
    early.noteOn (0.0);
    // 48000 samples at 5 Hz are 5 cycles, the clock at which the late voice starts. Both must be
    // in the same numbered cycle, since that number picks the random value.
    early.advance (48000);
    late.noteOn (5.0);

    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (early.value(), late.value());
        early.advance (step);
        late.advance (step);
    }
}
