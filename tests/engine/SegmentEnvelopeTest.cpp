/*
 * Checks the envelope sample by sample: how many samples each segment and the release last, and
 * which levels they give. Each test sets the times, starts the envelope, then pulls levels one at
 * a time, and every pull moves the envelope on, so expected counts depend on how many samples were
 * taken before. A release is a separate factor that fades the level reached at its start while the
 * segments stand still. The per-sample path serves as the reference for block rendering, and a
 * freshly built envelope as the reference for one reused between notes.
 */
#include "engine/SegmentEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// The sample counts worked out below rest on this rate: 0.01 s is 441 samples, 0.5 s is 22050.
constexpr float rate = 44100.0f;

/** An AHDSR envelope started at 44.1 kHz. */
SegmentEnvelope started (float attack, float hold, float decay, float sustain, float release,
                         zp::EnvelopeCurve curve = zp::EnvelopeCurve::linear)
{
    SegmentEnvelope e;
    e.setAHDSR (0.0f, attack, hold, decay, sustain, release);
    e.setCurve (curve);
    e.startEnvelope (rate);
    return e;
}

/** Samples produced before the envelope finishes, up to a limit. */
int samplesUntilFinished (SegmentEnvelope& e, int limit = 10'000'000)
{
    float level = 0.0f;

    for (int i = 0; i < limit; ++i)
        if (! e.nextLevel (rate, level))
            return i;

    // Getting the limit back means the envelope was still running. The envelope has been moved on
    // by all the samples counted, so a later check sees its state after them.
    return limit;
}

// Takes exactly one sample and fails the test if the envelope has already finished, so it only
// suits places where sound is still due.
float next (SegmentEnvelope& e)
{
    // Lies outside the range of levels, so a call that returned true without writing a level would
    // show up in the comparisons.
    float level = -99.0f;
    EXPECT_TRUE (e.nextLevel (rate, level));
    return level;
}
} // namespace

TEST (SegmentEnvelope, AnAttackOfZeroReachesFullLevelOnTheFirstSample)
{
    auto e = started (0.0f, 1.0f, 0.0f, 1.0f, 0.1f);
    // A segment's length is rate * time + 1 samples, so even a time of zero leaves one step.
    EXPECT_EQ (e.getSamplesLeft(), 1.0f);
    EXPECT_EQ (next (e), 1.0f);
    EXPECT_EQ (e.getSegmentIndex(), 0);
    EXPECT_EQ (next (e), 1.0f);
    EXPECT_EQ (e.getSegmentIndex(), 1) << "the second sample starts the hold";
}

TEST (SegmentEnvelope, AnAttackOfTenMillisecondsTakes442StepsThenSnapsToOne)
{
    auto e = started (0.01f, 1.0f, 0.0f, 1.0f, 0.1f);
    EXPECT_EQ (e.getSamplesLeft(), 442.0f);

    float level = 0.0f;
    for (int i = 0; i < 442; ++i)
        level = next (e);

    // After 442 steps the attack is still the current segment and float steps have only come close
    // to 1. The next sample enters the hold and gives exactly 1.
    EXPECT_EQ (e.getSegmentIndex(), 0);
    EXPECT_NEAR (level, 1.0f, 1.0e-5f);
    EXPECT_EQ (next (e), 1.0f);
    EXPECT_EQ (e.getSegmentIndex(), 1);
}

TEST (SegmentEnvelope, AFractionalSegmentLengthGivesOneMoreStep)
{
    SegmentEnvelope e;
    e.setAHDSR (0.0f, 49.75f, 1.0f, 0.0f, 1.0f, 0.1f);
    e.startEnvelope (2.0f);
    // 2 * 49.75 + 1 = 100.5. The half sample still costs a whole step, making 101.
    ASSERT_EQ (e.getSamplesLeft(), 100.5f);

    int steps = 0;
    float level = 0.0f;

    // The index is tested before each call, so the call that moves it from 0 to 1 is counted too.
    while (e.getSegmentIndex() == 0 && e.nextLevel (2.0f, level))
        ++steps;

    EXPECT_EQ (steps, 102) << "101 steps, and the sample that starts the hold";
}

TEST (SegmentEnvelope, ASustainOfZeroEndsTwoSamplesAfterTheDecay)
{
    // attack 0: 1 step + the sample starting the hold; hold 0: 1 step + the sample starting the
    // decay; decay 0.5 s: 22051 steps; then one sample at the level reached, then the end.
    auto e = started (0.0f, 0.0f, 0.5f, 0.0f, 0.1f);
    EXPECT_EQ (samplesUntilFinished (e), 2 + 2 + 22051 + 1);
    EXPECT_LT (e.getLevel(), 0.0f) << "float steps leave the level just below zero";
}

TEST (SegmentEnvelope, ReleasesShorterThanOneSampleEndOnTheNextSample)
{
    // At 44.1 kHz, 1.0e-5 s is 0.441 of a sample, which counts as no samples, just like a time of
    // zero.
    for (const auto release : { 0.0f, 1.0e-5f })
    {
        auto e = started (0.0f, 1.0f, 0.0f, 1.0f, release);
        next (e);
        e.startRelease (rate, false, -1.0f);
        // One step of -1 takes the factor from 1 to 0 at once, so no released sample is produced.
        EXPECT_EQ (e.getReleaseStep(), -1.0f);
        EXPECT_EQ (samplesUntilFinished (e), 0) << release;
    }
}

TEST (SegmentEnvelope, ReleasingDuringTheAttackFadesTheLevelReachedThen)
{
    auto e = started (1.0f, 0.0f, 0.0f, 1.0f, 0.01f);

    for (int i = 0; i < 100; ++i)
        next (e);

    const auto frozen = e.getLevel();
    e.startRelease (rate, false, -1.0f);
    EXPECT_EQ (e.getReleaseSamples(), 441);
    EXPECT_FLOAT_EQ (e.getReleaseStep(), (float) (-1.0 / 441.0));

    // The first released sample still has the factor 1; the fade only shows from the second one.
    EXPECT_EQ (next (e), frozen);
    const auto second = next (e);
    EXPECT_FLOAT_EQ (second, frozen * (1.0f - 1.0f / 441.0f));

    // The factor 1 - k / 441 stays above zero for k = 0 to 440, which is 441 samples. Two were
    // taken above, leaving 439, with one either way for float rounding.
    const auto produced = samplesUntilFinished (e);
    EXPECT_GE (produced, 438);
    EXPECT_LE (produced, 440);
    EXPECT_EQ (e.getLevel(), frozen) << "the attack does not go on during the release";
    EXPECT_EQ (e.getSegmentIndex(), 0);
}

TEST (SegmentEnvelope, AOneShotWithoutOverrideNeverFinishesAfterItsRelease)
{
    auto e = started (0.0f, 0.0f, 0.0f, 0.5f, -1.0f);
    for (int i = 0; i < 10; ++i)
        next (e);

    e.startRelease (rate, true, -1.0f);
    EXPECT_TRUE (e.isReleased());
    // Reaching the limit shows the envelope still running. With a release time of -1 and no
    // override, the factor stays at 1, so the note keeps its full level.
    EXPECT_EQ (samplesUntilFinished (e, 200'000), 200'000);
    EXPECT_EQ (e.getReleaseLevel(), 1.0f);

    // An override still ends it.
    e.startRelease (rate, true, 0.001f);
    // 0.001 s is 44.1 samples, cut to 44; rounding in the float steps decides whether the last one
    // still sounds.
    const auto produced = samplesUntilFinished (e);
    EXPECT_TRUE (produced == 43 || produced == 44) << produced;
}

TEST (SegmentEnvelope, AnAttackOverrideOnlyLengthensTheAttack)
{
    struct Case { float attack, override; float expectedAttack; bool applied; };
    // An override equal to the attack counts as applied, while a shorter or negative one leaves
    // the attack alone. For 0.05 s with an override of 0.2 s, the length is 44100 * 0.2 + 1 = 8821
    // samples.
    const Case cases[] = {
        { 0.05f, 0.2f, 0.2f, true },
        { 0.5f, 0.2f, 0.5f, false },
        { 0.2f, 0.2f, 0.2f, true },
        { 0.05f, -1.0f, 0.05f, false },
    };

    for (const auto& c : cases)
    {
        SegmentEnvelope e;
        e.setAHDSR (0.0f, c.attack, 0.0f, 0.0f, 1.0f, 0.1f);
        EXPECT_EQ (e.applyAttackOverride (c.override), c.applied) << c.attack << " " << c.override;
        e.startEnvelope (rate);
        EXPECT_EQ (e.getSamplesLeft(), rate * c.expectedAttack + 1.0f) << c.attack << " " << c.override;
    }
}

TEST (SegmentEnvelope, ASecondReleaseChangesOnlyTheSpeedFromTheCurrentFactor)
{
    auto e = started (0.0f, 0.0f, 0.0f, 1.0f, 10.0f);
    next (e);
    next (e);
    e.startRelease (rate, false, -1.0f);

    for (int i = 0; i < 1000; ++i)
        next (e);

    const auto factor = e.getReleaseLevel();
    EXPECT_NEAR (factor, 1.0f - 1000.0f / 441000.0f, 1.0e-5f);

    // The new time sets the step for a full fade from 1 to 0, not for what is left. From a factor
    // of about 0.9977, a release of 1 s therefore ends after about 44000 samples instead of 44100.
    e.startRelease (rate, false, 1.0f);
    EXPECT_EQ (e.getReleaseLevel(), factor);
    EXPECT_FLOAT_EQ (e.getReleaseStep(), (float) (-1.0 / 44100.0));

    // Float steps of 1/44100 on a factor near 1 drift by a fraction of a percent.
    const auto produced = samplesUntilFinished (e);
    EXPECT_NEAR (produced, factor * 44100.0f, 100.0f);
}

TEST (SegmentEnvelope, BlockRenderingGivesExactlyThePerSampleLevels)
{
    // The voice renders the envelope a block at a time; any difference from the per-sample
    // rule, at any block boundary, would change the sound.
    std::mt19937 random (7);
    // Segments of up to 882 samples against blocks of up to 300 put segment changes inside blocks
    // as well as on their edges.
    std::uniform_real_distribution<float> time (0.0f, 0.02f);
    std::uniform_int_distribution<int> blockSize (1, 300);

    for (int round = 0; round < 80; ++round)
    {
        // The first half linear, the second exponential.
        const auto curve = round < 40 ? zp::EnvelopeCurve::linear : zp::EnvelopeCurve::exponential;
        const auto attack = time (random), hold = time (random), decay = time (random);
        // With a sustain of zero the envelope may end by itself before the release is due, which
        // tests the end of a block without a release.
        const auto sustain = round % 4 == 0 ? 0.0f : 0.5f;
        const auto release = time (random);
        const auto releaseAt = 200 + (int) (time (random) * 100000.0f);

        auto a = started (attack, hold, decay, sustain, release, curve);
        auto b = started (attack, hold, decay, sustain, release, curve);

        std::vector<float> perSample, blocks;
        float level = 0.0f;

        for (int i = 0;; ++i)
        {
            // The release comes before the sample at this index is taken. The block loop has to
            // start it at the same position for the two to match.
            if (i == releaseAt)
                a.startRelease (rate, false, -1.0f);

            if (! a.nextLevel (rate, level))
                break;

            perSample.push_back (level);
        }

        float scratch[300];

        for (;;)
        {
            auto n = blockSize (random);
            const auto position = (int) blocks.size();

            // Cuts the block short so that it ends right where the release is due; a release can
            // only start between blocks.
            if (position < releaseAt)
                n = std::min (n, releaseAt - position);
            else if (position == releaseAt && ! b.isReleased())
                b.startRelease (rate, false, -1.0f);

            bool constant = false;
            float constantLevel = 0.0f;
            const auto produced = b.renderLevels (scratch, n, rate, constant, constantLevel);

            // When the block is constant, its level comes back in constantLevel and scratch is not
            // read.
            for (int i = 0; i < produced; ++i)
                blocks.push_back (constant ? constantLevel : scratch[i]);

            // A short block marks the end. If the envelope ended exactly on a block's edge, the
            // next call produces 0 samples, and since n is at least 1 the loop still stops.
            if (produced < n)
                break;
        }

        ASSERT_EQ (blocks.size(), perSample.size()) << "round " << round;

        for (size_t i = 0; i < blocks.size(); ++i)
            ASSERT_EQ (blocks[i], perSample[i]) << "round " << round << " sample " << i;
    }
}

TEST (SegmentEnvelope, AReusedEnvelopeReplacesItsSegments)
{
    // A voice keeps its envelope from note to note: the second note's attack, hold and decay
    // replace the first one's (an appended list would play the old segments first).
    struct Definition { float attack, hold, decay, sustain, release, attackOverride; };
    struct Case { Definition first, second; };
    // The second case checks that an attack override from the first note does not carry over to
    // the next; the third gives the override to the second note.
    const Case cases[] = {
        { { 0.01f, 0.02f, 0.03f, 0.5f, 0.01f, -1.0f }, { 0.002f, 0.0f, 0.01f, 0.25f, 0.005f, -1.0f } },
        { { 0.0f, 0.0f, 0.0f, 1.0f, 0.01f, 0.05f }, { 0.001f, 0.003f, 0.002f, 0.1f, 0.02f, -1.0f } },
        { { 0.05f, 0.01f, 0.01f, 0.1f, 0.02f, -1.0f }, { 0.0f, 0.001f, 0.0f, 0.7f, 0.001f, 0.004f } },
    };

    const auto load = [] (SegmentEnvelope& e, const Definition& d) {
        e.setAHDSR (0.0f, d.attack, d.hold, d.decay, d.sustain, d.release);
        e.applyAttackOverride (d.attackOverride);
        e.startEnvelope (rate);
    };

    // Levels of a note held for a while, then released until the envelope finishes.
    const auto play = [] (SegmentEnvelope& e) {
        std::vector<float> levels;
        float level = 0.0f;

        // 4000 samples are about 0.09 s, longer than the attack, hold and decay of each case
        // together, so the release starts from the sustain.
        for (int i = 0; i < 4000 && e.nextLevel (rate, level); ++i)
            levels.push_back (level);

        e.startRelease (rate, false, -1.0f);

        while (levels.size() < 100000 && e.nextLevel (rate, level))
            levels.push_back (level);

        return levels;
    };

    for (const auto& c : cases)
    {
        SegmentEnvelope reused;
        load (reused, c.first);
        // Played through its release to the end, so loading the next note must also undo the
        // released state.
        play (reused);
        load (reused, c.second);

        SegmentEnvelope fresh;
        load (fresh, c.second);

        EXPECT_EQ (reused.getNumSegments(), 3);
        EXPECT_EQ (play (reused), play (fresh)) << c.second.attack << " " << c.second.decay;
    }
}

namespace
{
// Needs a level above zero: the logarithm of zero is minus infinity, which no tolerance would
// match.
double decibels (float level) { return 20.0 * std::log10 ((double) level); }
} // namespace

TEST (SegmentEnvelope, AnExponentialDecayFallsEvenlyInDecibelsAndEndsOnTheSustain)
{
    struct Case { float decay; float sustainDb; };
    const Case cases[] = { { 0.5f, -30.0f }, { 0.01f, -6.0f }, { 2.0f, -100.0f } };

    for (const auto& c : cases)
    {
        const auto sustain = c.sustainDb > -100.0f ? std::pow (10.0f, c.sustainDb / 20.0f) : 0.0f;
        auto e = started (0.0f, 0.0f, c.decay, sustain, 0.1f, zp::EnvelopeCurve::exponential);

        // Attack and hold of zero take two samples each; the decay is rate * time + 1 samples long.
        for (int i = 0; i < 4; ++i)
            next (e);

        ASSERT_EQ (e.getSegmentIndex(), 2);
        const auto steps = (int) std::ceil (rate * c.decay + 1.0f);
        // A fall to zero has no end in decibels, so a sustain of zero is measured towards -100 dB.
        // Over 2 s that is 88201 even steps, and only the sample after them is exactly zero.
        const auto aim = std::max ((double) c.sustainDb, -100.0);
        const auto perStep = aim / steps;

        for (int k = 1; k <= steps; ++k)
            ASSERT_NEAR (decibels (next (e)), perStep * k, 1e-3) << c.decay << " s, step " << k;

        if (sustain > 0.0f)
        {
            EXPECT_EQ (next (e), sustain) << "the sustain level exactly, once the decay has ended";
            EXPECT_EQ (next (e), sustain);
        }
        else
        {
            EXPECT_EQ (next (e), 0.0f) << "a decay to silence ends on zero";
            EXPECT_EQ (samplesUntilFinished (e), 0);
        }
    }
}

TEST (SegmentEnvelope, AnExponentialReleaseFallsEvenlyInDecibelsToTheFloorAtItsEnd)
{
    struct Case { float sustain; float release; int releaseAfter; };
    // The decay lasts 4411 samples after the four of attack and hold, so 30000 samples reach the
    // sustain and 2000 do not.
    const Case cases[] = {
        { 1.0f, 0.3f, 100 },
        { 0.1f, 1.0f, 30000 },   // from the sustain level
        { 0.1f, 0.5f, 2000 },    // during the decay
        { 1.0f, 0.0f, 10 },
    };

    for (const auto& c : cases)
    {
        auto e = started (0.0f, 0.0f, 0.1f, c.sustain, c.release, zp::EnvelopeCurve::exponential);

        for (int i = 0; i < c.releaseAfter; ++i)
            next (e);

        // Read before the release starts, as the even steps are measured from it. From 0.1, which
        // is -20 dB, a release of 1 s falls 80 dB over 44100 samples.
        const auto from = e.getLevel();
        e.startRelease (rate, false, -1.0f);

        const auto samples = (int) (rate * c.release);
        std::vector<float> tail;
        float level = 0.0f;

        while (e.nextLevel (rate, level))
            tail.push_back (level);

        // The samples before the one on the floor sound, as a linear release's before its zero.
        EXPECT_EQ ((int) tail.size(), std::max (0, samples - 1)) << c.release << " s";

        // Even steps of decibels from the level at the release to -100 dB after `samples` steps.
        const auto perStep = (-100.0 - decibels (from)) / samples;

        // Counts from 0 because the first released sample still has the level at the release. A
        // release of zero leaves the tail empty, so nothing is compared.
        for (size_t k = 0; k < tail.size(); ++k)
            ASSERT_NEAR (decibels (tail[k]), decibels (from) + perStep * (double) k, 1e-3) << c.release << " s, sample " << k;
    }
}
