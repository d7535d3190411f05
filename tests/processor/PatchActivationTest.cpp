/*
 * Activates patches from small generated instruments and checks what arrives in the parameters,
 * the sampler, the streaming container and the rendered sound. The helpers below assemble the
 * instrument text around a single sine sample, and PlayingHarness loads it, plays notes and
 * records the output. Constructing the harness already activates the first patch;
 * setCurrentProgram then moves to another. Sound is judged by its RMS level over a time window, so
 * the order of press, wait and release calls decides what a window contains.
 */
#include "support/AudioAnalysis.h"
#include "support/PlayingHarness.h"
#include "support/TestInstrument.h"

#include "engine/XFadeSamplerSound.h"
#include "engine/XFadeSamplerVoice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The name "sine" is what instrument() refers to, so the two must change together. The recorded
// tone peaks at 0.5 at gain 1, which is where the expected level 0.5 / sqrt(2), about 0.354, comes
// from.
zp::SampleBinWriter oneSine()
{
    zp::SampleBinWriter container;
    TestInstrument::addSine (container, "sine", 441.0, 1.0);
    return container;
}

// Refers by name to the sound that instrument() defines and spreads it over the whole keyboard.
// The attributes are appended to the same element, so they must not repeat one that is already
// there.
std::string toneSound (const std::string& attributes = {})
{
    return "<Sound name=\"tone\" noteRangeFrom=\"0\" noteRangeTo=\"127\" centerNote=\"60\" " + attributes + "/>";
}

// The body goes in front of the Sounds element and may hold any number of settings elements.
// Program numbers in the tests follow the order in which patches are joined: the first is 0, the
// second 1.
std::string patch (const std::string& name, const std::string& body, const std::string& sounds = toneSound())
{
    return "<Patch name=\"" + name + "\">" + body + "<Sounds>" + sounds + "</Sounds></Patch>\n";
}

// The "tone" sound is defined in every instrument built here; extraSounds adds further definitions
// beside it, which a patch must still name in its own Sounds to use.
std::string instrument (const std::string& patches, const std::string& extraSounds = {})
{
    return TestInstrument::instrument (TestInstrument::sound ("tone", "sine") + extraSounds, patches);
}

// The times count from the start of the recording, not from the latest key press. Windows after a
// press at 0 start at 0.02 where a steady level is wanted, which leaves out the onset.
float level (const PlayingHarness& play, double from, double to)
{
    return AudioAnalysis::rms (play.recording(), 0, from, to, play.getSampleRate());
}
} // namespace

TEST (PatchActivation, WritesThePatchSettingsIntoTheParameters)
{
    PlayingHarness play (oneSine(), instrument (patch ("All",
        "<Setup numVoices=\"3\" gainDb=\"-6\" pan=\"0.25\" tuneSt=\"-30\" tune=\"0.125\" veloSens=\"1.5\" monophonic=\"1\"/>"
        "<Layers><Layer nr=\"1\" gainDb=\"6\"/><Layer nr=\"3\" gainDb=\"-120\"/></Layers>"
        "<Pressure mode=\"VELOCITYPRESSUREABS\" controller=\"200\"/>"
        "<Pitchwheel mode=\"SEMITONES_RETRIGGER\" rangeSt=\"30\" releaseTime=\"0.5\" offsetTime=\"0.25\" attackTime=\"0.125\"/>"
        "<Legato mode=\"SIMPLE\" releaseTime=\"1.5\" offsetTime=\"2.5\" attackTime=\"3.5\"/>"
        "<Dfd dfd=\"0\" preloadFrames=\"100\" loadFrames=\"50000\"/>"
        "<AHDSREnvelope offsetTime=\"0.5\" attackTime=\"1\" holdTime=\"2\" decayTime=\"3\" sustainDb=\"-20\" releaseTime=\"4\"/>"
        "<KeyGroups><KeyGroup mono=\"1\" gainDb=\"-12\" pan=\"-0.5\" tuneSt=\"2\" tuneCt=\"25\" bevel=\"0.75\"/></KeyGroups>")));

    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // an empty list.
    ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;
    auto& p = play.parameters();
    // Gains stand in decibels in the file but are linear in the parameters: -6 dB becomes about
    // 0.501 and the sustain level of -20 dB becomes 0.1.
    const auto gain = [] (float db) { return juce::Decibels::decibelsToGain (db); };

    EXPECT_FALSE (p.dfd->get());
    EXPECT_EQ (p.dfdPreloadFrames->get(), 1024) << "limited to the range";
    EXPECT_EQ (p.dfdLoadFrames->get(), 44100);
    EXPECT_FLOAT_EQ (p.gain->get(), gain (-6.0f));
    EXPECT_FLOAT_EQ (p.pan->get(), 0.25f);
    // The file says -30, which is below the range and ends at -24. Out-of-range settings are
    // limited without a report, as the empty list above shows.
    EXPECT_EQ (p.tuneSt->get(), -24);
    EXPECT_FLOAT_EQ (p.tune->get(), 0.125f);
    EXPECT_FLOAT_EQ (p.veloSens->get(), 1.5f);
    // Layer 0 is not listed in the patch, so it gets 0 dB, a gain of 1. The nr attribute, not the
    // position in the file, picks the parameter: nr 1 and nr 3 land in elements 1 and 3.
    EXPECT_FLOAT_EQ (p.layerGainDb[0]->get(), 1.0f);
    EXPECT_NEAR (p.layerGainDb[1]->get(), gain (6.0f), 1.0e-6f);
    EXPECT_FLOAT_EQ (p.layerGainDb[3]->get(), 0.001f) << "0 below -100 dB, limited to the range's -60 dB";
    EXPECT_TRUE (p.kgMono[0]->get());
    EXPECT_FLOAT_EQ (p.kgGainDb[0]->get(), gain (-12.0f));
    EXPECT_FLOAT_EQ (p.kgPan[0]->get(), -0.5f);
    EXPECT_EQ (p.kgTuneSt[0]->get(), 2);
    EXPECT_FLOAT_EQ (p.kgTune[0]->get(), 0.25f) << "cents become fractions of a semitone";
    EXPECT_FLOAT_EQ (p.kgBevel[0]->get(), 0.75f);
    EXPECT_FLOAT_EQ (p.offsetT->get(), 0.5f);
    EXPECT_FLOAT_EQ (p.attackT->get(), 1.0f);
    EXPECT_FLOAT_EQ (p.holdT->get(), 2.0f);
    EXPECT_FLOAT_EQ (p.decayT->get(), 3.0f);
    EXPECT_FLOAT_EQ (p.sustainDb->get(), gain (-20.0f));
    EXPECT_FLOAT_EQ (p.releaseT->get(), 4.0f);
    EXPECT_EQ (p.pressureMode->getIndex(), 2);
    // Controller 200 is beyond the 128 choices and ends at the last index.
    EXPECT_EQ (p.pressureController->getIndex(), 127);
    EXPECT_EQ (p.pitchWheelMode->getIndex(), 3);
    EXPECT_EQ (p.pitchWheelRange->get(), 24) << "a range of 30 ends at 24";
    EXPECT_FLOAT_EQ (p.pitchWheelRetriggerReleaseT->get(), 0.5f);
    EXPECT_FLOAT_EQ (p.pitchWheelRetriggerOffsetT->get(), 0.25f);
    EXPECT_FLOAT_EQ (p.pitchWheelRetriggerAttackT->get(), 0.125f);
    EXPECT_EQ (p.legatoMode->getIndex(), 1);
    EXPECT_FLOAT_EQ (p.legatoReleaseT->get(), 1.5f);
    EXPECT_FLOAT_EQ (p.legatoOffsetT->get(), 2.5f);
    EXPECT_FLOAT_EQ (p.legatoAttackT->get(), 3.5f);
    EXPECT_EQ (p.ksRangeShift->get(), 0);
    EXPECT_EQ (p.plRangeShift->get(), 0);
    EXPECT_TRUE (p.monoMode->get());
    EXPECT_EQ (play.processor().getSampler().getNumVoices(), 3);
}

TEST (PatchActivation, PatchDefaultsAndKeyGroupsBeyondTwelve)
{
    std::string groups = "<KeyGroups>";
    // Group i covers the eight keys from i * 8 at -i dB, so group 12 covers keys 96 to 103 at -12
    // dB. Fourteen groups leave two without parameters.
    for (int i = 0; i < 14; ++i)
        groups += "<KeyGroup rangeFromKey=\"" + std::to_string (i * 8) + "\" rangeToKey=\"" + std::to_string (i * 8 + 7)
                + "\" gainDb=\"" + std::to_string (-i) + "\"/>";
    groups += "</KeyGroups>";

    // The first patch leaves other values behind, so the defaults must be written, not kept.
    PlayingHarness play (oneSine(), instrument (patch ("Other", "<Setup numVoices=\"3\"/>"
                                                                "<Layers><Layer nr=\"0\" gainDb=\"-6\"/><Layer nr=\"1\" gainDb=\"-6\"/>"
                                                                "<Layer nr=\"2\" gainDb=\"-6\"/><Layer nr=\"3\" gainDb=\"-6\"/></Layers>"
                                                                "<Pitchwheel mode=\"CONTINUOUS\"/>")
                                                + patch ("Groups", "<Setup/>" + groups)));
    auto& p = play.parameters();
    // These two checks make sure that the first patch really left its values behind; without them
    // the later checks for defaults could pass without anything having been reset.
    ASSERT_EQ (p.pitchWheelMode->getIndex(), 1);
    ASSERT_NEAR (p.layerGainDb[2]->get(), juce::Decibels::decibelsToGain (-6.0f), 1.0e-6f);
    play.processor().setCurrentProgram (1);
    ASSERT_EQ (play.processor().getCurrentPatch()->name, "Groups");

    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (p.layerGainDb[i]->get(), 1.0f) << "no Layers element: 0 dB";

    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR (p.kgGainDb[i]->get(), juce::Decibels::decibelsToGain (-(float) i), 1.0e-6f) << i;

    // The second patch has no Pitchwheel element, so the mode goes from 1 back to 0. Its Setup
    // gives no voice count either, and the sampler has 8 voices instead of the first patch's 3.
    EXPECT_EQ (p.pitchWheelMode->getIndex(), 0);
    EXPECT_EQ (play.processor().getSampler().getNumVoices(), 8);

    // Key 100 lies in group 12, which has no parameters: it plays at the defaults.
    play.press (100, 127).wait (0.1);
    const auto& sampler = play.processor().getSampler();
    ASSERT_EQ (sampler.getKeyGroupOfNote (100), 12);
    // The file's -12 dB for this group would give a level of about 0.089; the expected 0.354 shows
    // that it is not applied.
    EXPECT_NEAR (level (play, 0.02, 0.1), 0.5f / std::sqrt (2.0f), 0.01f) << "key-group gain 1";
}

TEST (PatchActivation, StreamingSettingsMeanTheSameToParametersAndContainer)
{
    // The parameters show, and projects store, what the container streams with: for values the
    // file leaves out, and for values either side of and inside the ranges, both must agree. The
    // load-ahead point is the exception the format reference states: the patch sets only the
    // container's, and the parameter keeps its default.
    struct Case { const char* attributes; int preload, load, loadAt; };
    // The expected numbers are those of the container. The second row lies below the three ranges,
    // the third above them and the last inside: 1 preload frame becomes 1024, and 999999 becomes
    // 88200.
    const Case cases[] = {
        { "", 44100, 22050, 11025 },
        { "preloadFrames=\"1\" loadFrames=\"-3\" loadAtFramesLeft=\"0\"", 1024, 1024, 512 },
        { "preloadFrames=\"999999\" loadFrames=\"999999\" loadAtFramesLeft=\"999999\"", 88200, 44100, 44100 },
        { "preloadFrames=\"2000\" loadFrames=\"3000\" loadAtFramesLeft=\"700\"", 2000, 3000, 700 },
    };

    for (const auto& c : cases)
    {
        // A new harness per case keeps the settings of one case from showing up as the defaults of
        // the next.
        PlayingHarness play (oneSine(), instrument (patch ("S", std::string ("<Dfd dfd=\"1\" ") + c.attributes + "/>")));
        const auto& p = play.parameters();
        const auto& streaming = play.processor().getStreamingRuntime();
        ASSERT_TRUE (streaming.isStreamingEnabled()) << c.attributes;

        // The container's and the parameter's expectations are separate because they differ in the
        // last row: with loadAtFramesLeft 700 the container must report 700 while the parameter
        // stays at 11025.
        const struct { const char* what; juce::AudioParameterInt* parameter; int container, expected, parameterExpected; } rows[] = {
            { "preload", p.dfdPreloadFrames, streaming.getPreloadFrames(), c.preload, c.preload },
            { "load", p.dfdLoadFrames, streaming.getLoadFrames(), c.load, c.load },
            { "load ahead", p.dfdLoadAtFramesLeft, streaming.getLoadAtFramesLeft(), c.loadAt, 11025 },
        };

        for (const auto& r : rows)
        {
            EXPECT_EQ (r.parameter->get(), r.parameterExpected) << r.what << " " << c.attributes;
            EXPECT_EQ (r.container, r.expected) << r.what << " " << c.attributes;
        }
    }
}

TEST (PatchActivation, VoiceCountsFromTheFileAreBounded)
{
    struct Case { int numVoices, expected; };
    // Negative counts end at 0 and large ones at 1024.
    for (const auto c : { Case { -5, 0 }, Case { 0, 0 }, Case { 5000, 1024 } })
    {
        PlayingHarness play (oneSine(), instrument (patch ("V", "<Setup numVoices=\"" + std::to_string (c.numVoices) + "\"/>")));
        EXPECT_EQ (play.processor().getSampler().getNumVoices(), c.expected) << c.numVoices;
        // Having no voices is not a failure: the patch still becomes the current one.
        EXPECT_NE (play.processor().getCurrentPatch(), nullptr);
    }
}

TEST (PatchActivation, MissingSamplesAreReportedAndNothingPlays)
{
    // The sample that exists stands between two that do not, so the report must go on past the
    // first miss and must leave out the one it found.
    const auto ghost = "<Sound name=\"ghost\"><SoundElement velocityRangeTo=\"1\"><Sample name=\"nowhere\"/>"
                       "<Sample name=\"sine\"/><Sample name=\"gone too\"/></SoundElement></Sound>";
    PlayingHarness play (oneSine(), instrument (patch ("Broken", "<Setup/>",
                                                      toneSound() + "<Sound name=\"ghost\" noteRangeFrom=\"0\" noteRangeTo=\"127\" centerNote=\"60\"/>"),
                                                ghost));

    // Two missing samples make one report, which lists them in file order. The size is asserted
    // first because the next lines index the list.
    ASSERT_EQ (play.reports().size(), 1u);
    EXPECT_EQ (play.reports()[0].title, "SampleBin is corrupted");
    EXPECT_EQ (play.reports()[0].message, "Samples not loaded:\n\nnowhere\ngone too\n");
    EXPECT_EQ (play.processor().getCurrentPatch(), nullptr);
    EXPECT_EQ (play.processor().getSampler().getNumSounds(), 1) << "the complete sound stays";

    // The sound that stays reads its configuration as any other does (an address sanitizer or
    // valgrind shows a read of freed memory if the configuration went with the activation).
    const auto* kept = dynamic_cast<const XFadeSamplerSound*> (play.processor().getSampler().getSound (0).get());
    // This is a plain pointer, valid only as long as the sampler holds the sound. The cast also
    // confirms that the sound is of the expected class.
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getConfig().name, "tone");
    EXPECT_EQ (kept->getConfig().noteRangeTo, 127);

    // The sound that stayed covers key 60, so the silence does not come from a lack of a matching
    // sound. The level must be exactly 0, not merely low.
    play.press (60, 127).wait (0.1);
    EXPECT_EQ (level (play, 0.0, 0.1), 0.0f);
}

TEST (PatchActivation, ASecondPatchOfTheSameNameChangesNothing)
{
    PlayingHarness play (oneSine(), instrument (patch ("Same", "<Setup numVoices=\"2\" gainDb=\"0\"/>")
                                                + patch ("Same", "<Setup numVoices=\"5\" gainDb=\"-12\"/>")));
    auto& processor = play.processor();
    // The addresses are kept to compare identity: a repeated activation could give equal values,
    // but the same patch and voice objects show that nothing was rebuilt.
    const auto* first = processor.getCurrentPatch();
    const auto* voice = processor.getSampler().getVoice (0);

    play.press (60, 127).wait (0.1);
    // Switches while the key is still down, so a rebuilt sampler would cut the note. The window
    // from 0.1 to 0.2 lies after the switch and is compared with the one before it.
    processor.setCurrentProgram (1);
    play.wait (0.1);

    EXPECT_EQ (processor.getCurrentPatch(), first);
    EXPECT_EQ (processor.getSampler().getVoice (0), voice);
    EXPECT_EQ (processor.getSampler().getNumVoices(), 2);
    // The second patch's -12 dB would read about 0.251 here, and its voice count would be 5.
    EXPECT_EQ (play.parameters().gain->get(), 1.0f);
    EXPECT_NEAR (level (play, 0.1, 0.2), level (play, 0.02, 0.1), 0.01f) << "the held note goes on";
}

TEST (PatchActivation, ALayerValueOutsideTheFourGainsPlaysAtGainOne)
{
    // Layer 0 is set to -20 dB as a trap: if layer 9 fell back to the first gain, the level would
    // be about 0.035 instead of 0.354.
    PlayingHarness play (oneSine(), instrument (patch ("L", "<Setup veloSens=\"0\"/><Layers><Layer nr=\"0\" gainDb=\"-20\"/></Layers>",
                                                      toneSound ("layer=\"9\""))));
    ASSERT_TRUE (play.reports().empty());
    play.press (60, 127).wait (0.1);
    EXPECT_NEAR (level (play, 0.02, 0.1), 0.5f / std::sqrt (2.0f), 0.01f);
}

TEST (PatchActivation, ASustainPedalDownAcrossAProgramChangeHoldsTheNextPatchsNotes)
{
    // Each patch plays on a sampler of its own; the pedal is the player's, not the patch's.
    struct Case { const char* what; std::vector<std::pair<int, int>> controllers; bool sustains; bool newRate = false; };
    // Controller 64 is MIDI's sustain pedal, down at 127 and up at 0, and 123 is all notes off.
    // Lifting the pedal, all notes off and a new sample rate must each clear the held state, so
    // that the next patch does not start with a stuck pedal.
    const Case cases[] = {
        { "held down", { { 64, 127 } }, true },
        { "lifted again", { { 64, 127 }, { 64, 0 } }, false },
        { "all notes off after it", { { 64, 127 }, { 123, 0 } }, false },
        { "a new sample rate after it", { { 64, 127 } }, false, true },
    };
    // The short release makes a note that is not sustained die out well before the measured
    // window. Both patches use it, so the cases differ only in what happens before the switch.
    const auto shortRelease = std::string ("<Setup/><AHDSREnvelope releaseTime=\"0.01\"/>");

    for (const auto& c : cases)
    {
        PlayingHarness play (oneSine(), instrument (patch ("A", shortRelease) + patch ("B", shortRelease)));

        for (const auto& [number, value] : c.controllers)
            play.controller (number, value);

        // Lets time pass so that the controllers take effect on the first patch before the program
        // changes.
        play.wait (0.05);

        // The host prepares again at another rate and back (the harness renders at its own).
        if (c.newRate)
        {
            play.processor().prepareToPlay (2.0 * play.getSampleRate(), 256);
            play.wait (0.01);
            play.processor().prepareToPlay (play.getSampleRate(), 256);
        }

        play.processor().setCurrentProgram (1);
        ASSERT_EQ (play.processor().getCurrentPatch()->name, "B");
        play.press (60, 127).wait (0.05).release (60).wait (0.2);

        // The key goes up 0.2 before the end, so the last 0.1 begins 0.1 after the release, ten
        // times the release time of 0.01.
        const auto after = level (play, play.now() - 0.1, play.now());

        // A sustained note stays near 0.354, far above the limit of 0.1, while an ended one must
        // leave exact silence.
        if (c.sustains)
            EXPECT_GT (after, 0.1f) << c.what;
        else
            EXPECT_EQ (after, 0.0f) << c.what;
    }
}
