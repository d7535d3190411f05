// Envelope curves and velocity layers with envelopes of their own, played through the processor
// from a configuration: a steady sample makes the output the envelope itself.

#include "support/PlayingHarness.h"
#include "support/TestInstrument.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int rate = 44100;

zp::SampleBinWriter steady()
{
    zp::SampleBinWriter container;
    container.addSample ("dc", rate, 16, std::vector<float> ((size_t) rate * 8, 0.5f));
    return container;
}

/** One patch over the whole keyboard placing "tone", with the patch's envelope attributes and
    what goes inside the placement. */
std::string patchOf (const std::string& definition, const std::string& envelope, const std::string& placedChild = {})
{
    return TestInstrument::instrument (definition, "<Patch name=\"P\"><Setup numVoices=\"8\" veloSens=\"0\"/>"
                                                   "<AHDSREnvelope " + envelope + "/><Sounds>"
                                                   "<Sound name=\"tone\" noteRangeFrom=\"0\" noteRangeTo=\"127\" centerNote=\"60\">"
                                                   + placedChild + "</Sound></Sounds></Patch>\n");
}

/** The level of channel 0 at a time, in dB against the full level the note reached. */
double decibelsAt (const PlayingHarness& play, double seconds, float full)
{
    return 20.0 * std::log10 (std::abs (play.recording().getSample (0, (int) std::lround (seconds * rate))) / full);
}

/** The time just after the last sample in from..to that is not silent. */
double endOfSound (const PlayingHarness& play, double from, double to)
{
    const auto& audio = play.recording();
    const auto first = (int) (from * rate), end = std::min (audio.getNumSamples(), (int) (to * rate));

    for (int i = end - 1; i >= first; --i)
        if (audio.getSample (0, i) != 0.0f)
            return (double) (i + 1) / rate;

    return from;
}
} // namespace

TEST (EnvelopeShape, AnExponentialDecayIsAStraightLineInDecibelsThatEndsOnTheSustain)
{
    // A linear decay to -30 dB is at 1 - (1 - s) t / d in level; the exponential one at
    // -30 t / d in decibels. The linear one adds its float steps up, so it ends near the sustain;
    // the exponential one lands on it.
    const auto s = std::pow (10.0, -30.0 / 20.0);
    struct Case { const char* curve; double (*expectedDb) (double fraction, double s); double tolerance; };
    const Case cases[] = {
        { "linear", [] (double f, double s) { return 20.0 * std::log10 (1.0 - (1.0 - s) * f); }, 0.1 },
        { "exponential", [] (double f, double) { return -30.0 * f; }, 1e-3 },
    };

    for (const auto& c : cases)
    {
        PlayingHarness play (steady(), patchOf (TestInstrument::sound ("tone", "dc"),
                                                std::string ("decayTime=\"0.5\" sustainDb=\"-30\" releaseTime=\"0.1\" curve=\"") + c.curve + "\""));
        ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;
        play.press (60).wait (1.0);

        const auto full = play.recording().getSample (0, 2);
        ASSERT_GT (full, 0.4f);

        // The decay starts four samples in (attack and hold of zero take two each).
        for (const auto fraction : { 0.1, 0.25, 0.5, 0.75, 0.9 })
            EXPECT_NEAR (decibelsAt (play, 4.0 / rate + 0.5 * fraction, full), c.expectedDb (fraction, s), 0.01 + c.tolerance)
                << c.curve << " at " << fraction << " of the decay";

        EXPECT_NEAR (decibelsAt (play, 0.5 + 6.0 / rate, full), -30.0, c.tolerance) << c.curve << ": the sustain, reached";
        EXPECT_NEAR (decibelsAt (play, 0.9, full), -30.0, c.tolerance) << c.curve;
    }
}

TEST (EnvelopeShape, AnExponentialReleaseFallsInAStraightLineToSilenceAtTheReleaseTime)
{
    struct Case { const char* sustainDb; double release; };
    const Case cases[] = { { "0", 0.3 }, { "-20", 1.0 } };

    for (const auto& c : cases)
    {
        PlayingHarness play (steady(), patchOf (TestInstrument::sound ("tone", "dc"),
                                                std::string ("decayTime=\"0.05\" sustainDb=\"") + c.sustainDb
                                                    + "\" releaseTime=\"" + std::to_string (c.release) + "\" curve=\"exponential\""));
        play.press (60).wait (0.5);
        const auto full = play.recording().getSample (0, 2);
        const auto atRelease = decibelsAt (play, play.now() - 1.0 / rate, full);
        const auto releasedAt = play.now();
        play.release (60).wait (c.release + 0.5);

        EXPECT_NEAR (endOfSound (play, releasedAt, play.now()), releasedAt + c.release, 2.0 / rate) << c.sustainDb << " dB";

        // From the level at the release to -100 dB over the release time, evenly.
        for (const auto fraction : { 0.2, 0.5, 0.8, 0.99 })
            EXPECT_NEAR (decibelsAt (play, releasedAt + fraction * c.release, full), atRelease + (-100.0 - atRelease) * fraction, 0.02)
                << c.sustainDb << " dB, at " << fraction << " of the release";
    }
}

TEST (EnvelopeShape, AVelocityLayerWithItsOwnReleaseRingsAsConfiguredAndTheOtherFollowsItsSound)
{
    // The loud layer gives its own release; the soft one follows its sound's (where the
    // placement gives one) or the patch's and its knob. Both hold the sound's sustain: the loud
    // layer takes the stages it does not give from its sound.
    const auto definition = std::string ("<Sound name=\"tone\">"
                                         "<SoundElement velocityRangeFrom=\"0\" velocityRangeTo=\"0.5\" sample=\"dc\"/>"
                                         "<SoundElement velocityRangeFrom=\"0.5\" velocityRangeTo=\"1\" sample=\"dc\">"
                                         "<AHDSREnvelope releaseTime=\"0.8\"/></SoundElement></Sound>\n");

    struct Case { const char* placed; float knob; double soft; double heldDb; };
    const Case cases[] = {
        { "", -1.0f, 0.05, 0.0 },                                                    // the patch's release
        { "", 1.5f, 1.5, 0.0 },                                                      // moved by the knob
        { "<AHDSREnvelope releaseTime=\"0.3\" sustainDb=\"-6\"/>", 1.5f, 0.3, -6.0 },  // the sound's, which ignores the knob
    };

    for (const auto& c : cases)
    {
        PlayingHarness play (steady(), patchOf (definition, "releaseTime=\"0.05\"", c.placed));
        ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;

        if (c.knob >= 0.0f)
            *play.parameters().releaseT = c.knob;

        play.press (60, 30).wait (0.2).release (60).wait (2.0);
        play.press (60, 120).wait (0.2).release (60).wait (2.0);

        EXPECT_NEAR (endOfSound (play, 0.2, 2.2), 0.2 + c.soft, 0.002) << c.placed << " knob " << c.knob << ": the soft layer";
        EXPECT_NEAR (endOfSound (play, 2.4, 4.4), 2.4 + 0.8, 0.002) << c.placed << " knob " << c.knob << ": the loud layer's own";
        const auto full = play.recording().getSample (0, 0);
        EXPECT_NEAR (decibelsAt (play, 0.1, full), c.heldDb, 0.01) << c.placed << ": the soft layer held";
        EXPECT_NEAR (decibelsAt (play, 2.3, full), c.heldDb, 0.01) << c.placed << ": the loud layer held";
    }
}

TEST (EnvelopeShape, ShapedAndLayeredEnvelopesSoundTheSameInAnyBlockSize)
{
    // Cross-faded layers, one with its own exponential stages, the other the patch's; notes
    // released during the decay and after it.
    const auto definition = std::string ("<Sound name=\"tone\" xFade=\"1\">"
                                         "<SoundElement velocityRangeFrom=\"0\" velocityRangeTo=\"0.6\" xFadeVelocityTo=\"1\" sample=\"dc\"/>"
                                         "<SoundElement velocityRangeFrom=\"0.4\" velocityRangeTo=\"1\" xFadeVelocityTo=\"1\" sample=\"dc\">"
                                         "<AHDSREnvelope decayTime=\"0.2\" sustainDb=\"-18\" releaseTime=\"0.25\" curve=\"exponential\"/>"
                                         "</SoundElement></Sound>\n");
    const auto xml = patchOf (definition, "attackTime=\"0.01\" decayTime=\"0.3\" sustainDb=\"-9\" releaseTime=\"0.15\" curve=\"exponential\"");

    const auto render = [&] (int blockSize)
    {
        PlayingHarness play (steady(), xml, rate, blockSize);
        play.press (60, 70).wait (0.1).press (64, 110).wait (0.05).release (60).wait (0.4).release (64).wait (0.5);
        return play.recording();
    };

    const auto reference = render (512);
    EXPECT_GT (reference.getMagnitude (0, 0, reference.getNumSamples()), 0.1f);

    for (const auto blockSize : { 64, 37, 1000 })
    {
        const auto audio = render (blockSize);
        ASSERT_EQ (audio.getNumSamples(), reference.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (ch, i), reference.getSample (ch, i)) << "block " << blockSize << " sample " << i;
    }
}
