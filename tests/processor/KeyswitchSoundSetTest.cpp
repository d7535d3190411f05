// A key switch's sound set as the processor plays it: the engine takes the switch in its own copy
// of the settings at once, and the host parameter gets it after the block.

#include "support/AudioAnalysis.h"
#include "support/PlayingHarness.h"
#include "support/TestInstrument.h"

#include <gtest/gtest.h>

namespace
{
constexpr double a441 = 441.0;

zp::SampleBinWriter threeSines()
{
    zp::SampleBinWriter container;
    TestInstrument::addSine (container, "low", a441, 2.0);
    TestInstrument::addSine (container, "high", 2 * a441, 2.0);
    TestInstrument::addSine (container, "mid", 1.5 * a441, 2.0);
    return container;
}

/** Sound set 0 plays 441 Hz, 127 twice that and 5 one and a half times that. Keys 24, 25 and 26
    switch for good to sound sets 5, 200 and -1: the last two lie outside the sound-set range, as a
    downloaded configuration may have them. */
std::string switchingInstrument()
{
    const std::string sounds = "<Sound name=\"low\" noteRangeFrom=\"36\" noteRangeTo=\"96\" centerNote=\"60\"/>"
                               "<Sound name=\"high\" noteRangeFrom=\"36\" noteRangeTo=\"96\" centerNote=\"60\" soundSet=\"127\"/>"
                               "<Sound name=\"mid\" noteRangeFrom=\"36\" noteRangeTo=\"96\" centerNote=\"60\" soundSet=\"5\"/>";
    const std::string switches = "<Keyswitches rangeFromKey=\"24\" rangeToKey=\"35\">"
                                 "<Keyswitch key=\"0\" parameter=\"5\" permanent=\"1\" name=\"Mid\"/>"
                                 "<Keyswitch key=\"1\" parameter=\"200\" permanent=\"1\" name=\"Far\"/>"
                                 "<Keyswitch key=\"2\" parameter=\"-1\" permanent=\"1\" name=\"Below\"/>"
                                 "</Keyswitches>";
    return TestInstrument::instrument (TestInstrument::sound ("low", "low") + TestInstrument::sound ("high", "high")
                                           + TestInstrument::sound ("mid", "mid"),
                                       "<Patch name=\"Test\"><Setup numVoices=\"8\" veloSens=\"1\"/>"
                                       "<AHDSREnvelope releaseTime=\"0.02\"/>" + switches
                                       + "<Sounds>" + sounds + "</Sounds></Patch>\n");
}
} // namespace

TEST (KeyswitchSoundSet, ANoteInTheSwitchesBlockAndOneInTheNextPlayTheSameSoundSet)
{
    struct Case { int switchKey; int soundSet; double frequency; };

    for (const auto c : { Case { 24, 5, 1.5 * a441 }, Case { 25, 127, 2 * a441 }, Case { 26, 0, a441 } })
    {
        PlayingHarness play (threeSines(), switchingInstrument());

        // An earlier block leaves sound set 5 in the parameter, so that a switch to any other
        // set shows.
        play.press (24).wait (0.02).release (24).wait (0.02);
        ASSERT_EQ (play.parameters().soundSet->get(), 5);

        // The switch and a note in one block, then the same note again blocks later.
        const auto first = play.now();
        play.press (c.switchKey).press (60).wait (0.2).release (60).release (c.switchKey).wait (0.05);
        const auto second = play.now();
        play.press (60).wait (0.2);

        const auto rate = play.getSampleRate();
        const auto& audio = play.recording();

        for (const auto from : { first, second })
        {
            EXPECT_GT (AudioAnalysis::rms (audio, 0, from + 0.03, from + 0.18, rate), 0.1f)
                << "switch key " << c.switchKey << ", note at " << from << " s";
            EXPECT_NEAR (AudioAnalysis::estimateFrequency (audio, 0, from + 0.03, from + 0.18, rate), c.frequency, 1.0)
                << "switch key " << c.switchKey << ", note at " << from << " s";
        }

        EXPECT_EQ (play.parameters().soundSet->get(), c.soundSet) << "switch key " << c.switchKey;
    }
}
