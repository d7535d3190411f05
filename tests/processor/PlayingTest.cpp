// The instrument played through the processor, from a container written by the packer's writer:
// what a musician would hear.

#include "support/AudioAnalysis.h"
#include "support/LogCapture.h"
#include "support/PendingMessages.h"
#include "support/PlayingHarness.h"
#include "support/TestInstrument.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double a441 = 441.0;   // 100 samples a period at 44.1 kHz

/** One sine recorded at key 60 over the whole keyboard, with the patch settings given. */
const std::string everyKey = "<Sound name=\"tone\" noteRangeFrom=\"0\" noteRangeTo=\"127\" centerNote=\"60\"/>";

// The instrument declares both sounds, but the patch plays just the ones listed in sounds, by
// default the tone alone. Every patch made here starts from a 0.02 s release, which the silence
// windows of the tests below rely on.
std::string onePatch (const std::string& settings, const std::string& sounds = everyKey,
                      const std::string& setup = "numVoices=\"8\" veloSens=\"1\"")
{
    return TestInstrument::instrument (TestInstrument::sound ("tone", "sine") + TestInstrument::sound ("high", "sine2"),
                                       "<Patch name=\"Test\"><Setup " + setup + "/>"
                                       "<AHDSREnvelope releaseTime=\"0.02\"/>" + settings
                                       + "<Sounds>" + sounds + "</Sounds></Patch>\n");
}

// The two samples lie an octave apart, so a measured pitch tells which one was played: 441 Hz or
// 882 Hz at key 60. A note must stay shorter than its sample allows: three seconds at key 60, half
// of that an octave up.
zp::SampleBinWriter sines()
{
    zp::SampleBinWriter container;
    TestInstrument::addSine (container, "sine", a441, 3.0);
    TestInstrument::addSine (container, "sine2", 2 * a441, 3.0);
    return container;
}

// Times are seconds from the start of the recording, so a test finds its windows by adding up the
// waits before them. Only channel 0 is measured.
double pitchAt (const PlayingHarness& play, double from, double to)
{
    return AudioAnalysis::estimateFrequency (play.recording(), 0, from, to, play.getSampleRate());
}

// This is an RMS level, so a sine of peak 0.5 reads 0.5 / sqrt (2), about 0.354.
float levelAt (const PlayingHarness& play, double from, double to, int channel = 0)
{
    return AudioAnalysis::rms (play.recording(), channel, from, to, play.getSampleRate());
}

double semitones (double frequency) { return AudioAnalysis::semitonesBetween (a441, frequency); }
} // namespace

TEST (Playing, AHeldKeySoundsAtItsPitchAndStopsAfterTheRelease)
{
    PlayingHarness play (sines(), onePatch (""));
    ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;

    // Key 60 sounds alone until 0.3 s, which is where the pitch and level windows end. Both keys
    // go up at 0.6 s and the 0.02 s release is over by 0.62 s, before the silence window opens at
    // 0.65 s.
    play.press (60, 127).wait (0.3).press (67).wait (0.3).release (60).release (67).wait (0.3);

    EXPECT_NEAR (pitchAt (play, 0.05, 0.3), a441, 0.5);
    EXPECT_NEAR (levelAt (play, 0.05, 0.3), 0.5f / std::sqrt (2.0f), 0.01f);
    // The comparison is exact: a voice still ringing very quietly would fail it.
    EXPECT_EQ (levelAt (play, 0.65, 0.9), 0.0f) << "silent after the release";
}

TEST (Playing, ALongNoteKeepsItsPitchToTheEnd)
{
    // A sample recorded at 44.1 kHz played at other host rates and pitches steps through it by a
    // non-integer number of frames; many seconds in, the step must still be the same.
    struct Case { double hostRate; int key; bool streamed; };
    // The steps per output frame are 44100 / 48000 = 0.91875 for the first case, 0.459375 *
    // 2^(4/12) = about 0.579 for the second and 2^(-5/12) = about 0.749 for the third. The last
    // repeats the first from a stream.
    const Case cases[] = {
        { 48000.0, 60, false },
        { 96000.0, 64, false },
        { 44100.0, 55, false },
        { 48000.0, 60, true },
    };

    zp::SampleBinWriter container;
    // The sample has to outlast the fastest case: key 64 uses 10.5 * 2^(4/12) = about 13.2 s of
    // it.
    TestInstrument::addSine (container, "sine", a441, 15.0);
    // The preload covers the first second of the sample, so the windows at 5 s and 9.5 s hear
    // frames that were loaded while the note played.
    const std::string stream = "<Dfd dfd=\"true\" preloadFrames=\"44100\" loadFrames=\"22050\" loadAtFramesLeft=\"11025\" numRingBuffers=\"2\"/>";

    for (const auto& c : cases)
    {
        PlayingHarness play (container, onePatch (c.streamed ? stream : ""), c.hostRate, 512);
        play.processor().setNonRealtime (true);   // the streamed note reads every frame it needs
        play.press (c.key, 127).wait (10.5);

        const auto expected = a441 * std::pow (2.0, (c.key - 60) / 12.0);

        // The error is in cents, and 0.05 cent at 441 Hz is about 0.013 Hz. The last window ends
        // at 10.4 s, just inside the 10.5 s played.
        for (const double from : { 0.5, 5.0, 9.5 })
            EXPECT_NEAR (1200.0 * std::log2 (pitchAt (play, from, from + 0.9) / expected), 0.0, 0.05)
                << c.hostRate << " Hz, key " << c.key << (c.streamed ? " streamed" : "") << ", at " << from << " s";
    }
}

TEST (Playing, TheWheelBendsHeldNotesByItsRange)
{
    struct Case { const char* mode; int wheel; double expectedSemitones; };
    // The wheel rests at 8192 and has 8191 steps above it. In SEMITONES mode 10000 would be (10000
    // - 8192) / 8191 * 2 = 0.44 semitones, less than a whole step, so the pitch stays. The
    // expression for 12288 comes to 0.9999, within the tolerance of one semitone.
    const Case cases[] = {
        { "CONTINUOUS", 16383, 2.0 },
        { "CONTINUOUS", 0, -2.0 },
        { "CONTINUOUS", 12288, 1.0 },
        { "SEMITONES", 12288, (12287.0 - 8192.0) / 8191.0 * 2.0 },
        { "SEMITONES", 10000, 0.0 },
    };

    for (const auto& c : cases)
    {
        PlayingHarness play (sines(), onePatch (std::string ("<Pitchwheel mode=\"") + c.mode + "\" rangeSt=\"2\"/>"));
        // The wheel moves at 0.2 s on a note already sounding; the pitch is read from 0.25 s,
        // after the bend has taken effect.
        play.press (60).wait (0.2).wheel (c.wheel).wait (0.3);

        EXPECT_NEAR (semitones (pitchAt (play, 0.25, 0.5)), c.expectedSemitones, 0.01) << c.mode << " " << c.wheel;
    }
}

TEST (Playing, StRetriggerRestartsTheNoteOnlyOnAWholeStep)
{
    // Declared before the harness, so it is destroyed after it and is there for the processor's
    // whole life.
    LogCapture log;
    PlayingHarness play (sines(), onePatch ("<Pitchwheel mode=\"SEMITONES_RETRIGGER\" rangeSt=\"12\" releaseTime=\"0.005\" attackTime=\"0.005\"/>"));
    // With a range of 12 semitones, 8800 is 608 / 8191 * 12 = 0.89 semitones and crosses no step,
    // while 9000 below is 808 / 8191 * 12 = 1.18 and crosses one.
    play.press (60).wait (0.2).wheel (8800).wait (0.2);
    EXPECT_TRUE (log.lines.isEmpty());
    EXPECT_NEAR (semitones (pitchAt (play, 0.25, 0.4)), 0.0, 0.01);

    play.wheel (9000).wait (0.3);
    EXPECT_TRUE (log.lines.isEmpty()) << "the audio thread writes no line";
    // One restart over both wheel moves: the count would be 2 if 8800 had caused one as well.
    EXPECT_EQ (play.processor().getRetriggerLog().getNumRetriggers(), 1u);
    EXPECT_NEAR (semitones (pitchAt (play, 0.45, 0.7)), 1.0, 0.01);

    // The message thread writes it, a few times a second.
    for (int i = 0; i < 2000 && log.lines.isEmpty(); ++i)
    {
        // The loop gives up after 2000 * 5 ms, about ten seconds, and leaves as soon as a line
        // arrives. Pending messages have to be run here for the line to be written while the test
        // waits.
        juce::Thread::sleep (5);
        runPendingMessages();
    }

    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_EQ (log.lines[0], "\nTO RETRIGGER  nVoices=8");

    play.release (60).wait (0.2);
    EXPECT_EQ (levelAt (play, 0.8, 0.9), 0.0f) << "the note-off ends the restarted note";
}

TEST (Playing, VelocityChoosesTheLayerAndTheModWheelCrossFadesUnderPressure)
{
    // Both elements belong to one sound with one centre key, so the pitch depends on the layer
    // alone: 441 Hz for the lower, 882 Hz for the upper.
    const auto sounds = "<Sound name=\"layered\" xFade=\"1\" velLayers=\"2\">"
                        "<SoundElement sample=\"sine\"/><SoundElement sample=\"sine2\"/></Sound>\n";
    const auto xml = [&] (const std::string& settings) {
        return TestInstrument::instrument (sounds, "<Patch name=\"L\"><Setup numVoices=\"4\" veloSens=\"0\"/>" + settings
                                                       + "<Sounds><Sound name=\"layered\" noteRangeFrom=\"0\" noteRangeTo=\"127\" centerNote=\"60\"/></Sounds></Patch>\n");
    };

    {
        PlayingHarness play (sines(), xml (""));
        // The soft note ends at 0.2 s and the hard one starts at 0.5 s, so each window hears a
        // single note.
        play.press (60, 30).wait (0.2).release (60).wait (0.3).press (60, 127).wait (0.2);
        EXPECT_NEAR (pitchAt (play, 0.02, 0.2), a441, 1.0) << "soft: the lower layer";
        EXPECT_NEAR (pitchAt (play, 0.52, 0.7), 2 * a441, 1.0) << "hard: the upper layer fully";
    }
    {
        PlayingHarness play (sines(), xml ("<Pressure mode=\"PRESSUREABS\" controller=\"1\"/>"));
        // The wheel is set before the key so that the note starts in the lower layer despite its
        // velocity of 100. It moves at 0.2 s with no new press, so the second pitch comes from the
        // same note.
        play.controller (1, 40).press (60, 100).wait (0.2).controller (1, 127).wait (0.2);
        EXPECT_NEAR (pitchAt (play, 0.02, 0.2), a441, 1.0);
        EXPECT_NEAR (pitchAt (play, 0.22, 0.4), 2 * a441, 1.0) << "the wheel took the held note to the upper layer";
    }
}

TEST (Playing, KeySwitchesChangeTheSoundSetWhileHeld)
{
    // The two sounds share their keys and centre, so key 60 gives 441 Hz in set 0 and 882 Hz in
    // set 1. Their range starts at 36, above the switch keys, so a switch strikes no sound itself.
    const auto sounds = "<Sound name=\"tone\" noteRangeFrom=\"36\" noteRangeTo=\"96\" centerNote=\"60\"/>"
                        "<Sound name=\"high\" noteRangeFrom=\"36\" noteRangeTo=\"96\" centerNote=\"60\" soundSet=\"1\"/>";
    // The switch's key counts from rangeFromKey: 24 + 2 = 26, the key pressed below.
    PlayingHarness play (sines(), onePatch ("<Keyswitches rangeFromKey=\"24\" rangeToKey=\"35\">"
                                            "<Keyswitch key=\"2\" parameter=\"1\" name=\"High\"/></Keyswitches>",
                                            sounds));
    play.press (60).wait (0.2).release (60).wait (0.1);
    // The switch goes down at 0.3 s, before key 60 at 0.35 s, because the sound set must have
    // changed when the note starts. The third note follows at 0.65 s, after the switch is
    // released.
    play.press (26).wait (0.05).press (60).wait (0.2).release (60).release (26).wait (0.1);
    play.press (60).wait (0.2);

    EXPECT_NEAR (pitchAt (play, 0.02, 0.2), a441, 1.0);
    EXPECT_NEAR (pitchAt (play, 0.37, 0.55), 2 * a441, 1.0) << "sound set 1 while the switch is held";
    EXPECT_NEAR (pitchAt (play, 0.67, 0.85), a441, 1.0) << "back to sound set 0 after it";
}

TEST (Playing, TheSustainPedalHoldsUnlessItDrivesPressure)
{
    for (const auto pedalIsPressure : { false, true })
    {
        PlayingHarness play (sines(), onePatch (pedalIsPressure ? "<Pressure mode=\"PRESSUREABS\" controller=\"64\"/>" : ""));
        // The key is let go at 0.1 s with the pedal still down. Without sustain the note is gone
        // by 0.12 s, well before the window at 0.2 s; with it the level stays near 0.354.
        play.controller (64, 127).press (60, 127).wait (0.1).release (60).wait (0.3);

        if (pedalIsPressure)
            EXPECT_EQ (levelAt (play, 0.2, 0.4), 0.0f);
        else
            EXPECT_GT (levelAt (play, 0.2, 0.4), 0.3f);
    }
}

TEST (Playing, MonoLegatoGlidesIntoTheNextNoteFromItsOffset)
{
    PlayingHarness play (sines(), onePatch ("<Legato mode=\"SIMPLE\" offsetTime=\"0.5\" releaseTime=\"0.01\" attackTime=\"0.01\"/>", everyKey,
                                            "numVoices=\"4\" veloSens=\"1\" monophonic=\"1\""));
    // Key 60 is still down when 72 arrives, which makes the second note a legato one. An octave
    // above the centre key, it sounds at 882 Hz.
    play.press (60).wait (0.2).press (72).wait (0.2);

    // Measured as two tones over whole periods: by its zero crossings a mix of both reads as
    // the upper one.
    const auto level = 0.5f * 100.0f / 127.0f;   // veloSens 1 at velocity 100
    // At 44.1 kHz 4000 frames hold exactly 40 periods of 441 Hz and 80 of 882 Hz, so neither tone
    // leaks into the measurement of the other. The window at 0.25 s opens after the 0.01 s fades
    // are over.
    const auto amplitude = [&] (double hz, double from) {
        return AudioAnalysis::amplitudeAt (play.recording(), 0, hz, from, from + 4000.0 / 44100.0, play.getSampleRate());
    };

    EXPECT_NEAR (amplitude (a441, 0.05), level, 0.005f);
    EXPECT_NEAR (amplitude (2 * a441, 0.25), level, 0.005f);
    EXPECT_LT (amplitude (a441, 0.25), 0.001f) << "only the new note sounds";
    // Monophonic play leaves the voice count at the patch's numVoices.
    EXPECT_EQ (play.processor().getSampler().getNumVoices(), 4);
}

TEST (Playing, AOneChannelOutputHearsBothSidesAveraged)
{
    // Panned hard left, the tone has its full 0.5 peak on one side and nothing on the other, so
    // the average is 0.25 and its RMS about 0.177.
    PlayingHarness play (sines(), onePatch ("", everyKey, "numVoices=\"2\" veloSens=\"1\" pan=\"-1\""), 44100.0, 256, 1);
    play.press (60, 127).wait (0.2);
    EXPECT_NEAR (levelAt (play, 0.05, 0.2), 0.5f * 0.5f / std::sqrt (2.0f), 0.01f);
}

namespace
{
/** The time of the last sample in from..to that is not exactly silent, or from when there is none. */
double lastSoundBetween (const PlayingHarness& play, double from, double to)
{
    const auto& audio = play.recording();
    const auto rate = play.getSampleRate();
    // The end is held to the recording's length, so a window may reach past it.
    const auto first = (int) (from * rate), end = std::min (audio.getNumSamples(), (int) (to * rate));

    // Searching backwards, the first sample that is not zero is the last sound, and the zero
    // crossings inside the tone do not matter. Both channels are read, so the recording must be
    // stereo.
    for (int i = end - 1; i >= first; --i)
        if (audio.getSample (0, i) != 0.0f || audio.getSample (1, i) != 0.0f)
            return (double) (i + 1) / rate;

    return from;
}
} // namespace

TEST (Playing, ASoundWithItsOwnReleaseIgnoresThePatchsReleaseKnob)
{
    // The high sound gives its own 0.5 s release; the low one follows the patch's 0.02 s and the knob.
    const auto sounds = everyKey.substr (0, everyKey.find ("noteRangeTo")) + "noteRangeTo=\"63\" centerNote=\"60\"/>"
                        "<Sound name=\"high\" noteRangeFrom=\"64\" noteRangeTo=\"127\" centerNote=\"72\">"
                        "<AHDSREnvelope releaseTime=\"0.5\"/></Sound>";

    // A negative knob stands for leaving the parameter untouched.
    struct Case { float knob; double lowRelease; };
    const Case cases[] = {
        { -1.0f, 0.02 },   // the knob as the patch set it
        { 1.0f, 1.0 },
    };

    for (const auto& c : cases)
    {
        PlayingHarness play (sines(), onePatch ("", sounds));
        ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;

        if (c.knob >= 0.0f)
            *play.parameters().releaseT = c.knob;

        // The high note is released at 0.2 s and over by 0.7 s, before the low one starts at 1.0
        // s, so neither tail hides the other. The low one, released at 1.2 s, has 1.5 s to finish
        // even a one-second release.
        play.press (72, 127).wait (0.2).release (72).wait (0.8);
        play.press (60, 127).wait (0.2).release (60).wait (1.5);

        EXPECT_NEAR (lastSoundBetween (play, 0.2, 1.0), 0.2 + 0.5, 0.01) << "knob " << c.knob << ": the high sound's own release";
        EXPECT_NEAR (lastSoundBetween (play, 1.2, 2.7), 1.2 + c.lowRelease, 0.01) << "knob " << c.knob << ": the low sound's";
    }
}

TEST (Playing, ASoundWithoutStagesOfItsOwnPlaysThePatchsEnvelopeBitForBit)
{
    // Cutting the last two characters removes the closing of the element so that it can take a
    // child; everyKey has to end in those two.
    const auto withEmptyChild = everyKey.substr (0, everyKey.size() - 2) + "><AHDSREnvelope/></Sound>";
    const auto settings = std::string ("<AHDSREnvelope attackTime=\"0.01\" holdTime=\"0.02\" decayTime=\"0.05\" sustainDb=\"-6\" releaseTime=\"0.1\"/>");

    PlayingHarness plain (sines(), onePatch (settings, everyKey));
    PlayingHarness empty (sines(), onePatch (settings, withEmptyChild));

    // Both get the same gestures, with two notes overlapping through attack, decay and release, so
    // each stage is compared.
    for (auto* play : { &plain, &empty })
        play->press (60, 100).wait (0.3).press (64, 60).wait (0.1).release (60).release (64).wait (0.3);

    // The loop below reads both recordings with one index, so it needs equal lengths.
    ASSERT_EQ (plain.recording().getNumSamples(), empty.recording().getNumSamples());
    // Two silent recordings would also be equal; this rules that out.
    EXPECT_GT (levelAt (plain, 0.05, 0.3), 0.1f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < plain.recording().getNumSamples(); ++i)
            ASSERT_EQ (plain.recording().getSample (ch, i), empty.recording().getSample (ch, i)) << "channel " << ch << " sample " << i;
}

TEST (Playing, AnLfoInBeatsFollowsTheTempoOfTheHostsPlayHead)
{
    // A square LFO of one beat on the pitch: at 120 bpm it flips every quarter second; a host that
    // gives no tempo hears its rate in Hz (0.5) instead.
    struct PlayHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            // A new position carries no tempo, so with bpm at 0 the host answers but leaves the
            // tempo out.
            PositionInfo position;

            if (bpm > 0.0)
                position.setBpm (bpm);

            return position;
        }

        double bpm = 0.0;
    };

    // Each time is the middle of a quarter second, and its window of 0.05 s either way stays clear
    // of the flips at 0.25, 0.5 and 0.75 s. At 0.5 Hz the first half period lasts the whole
    // second, hence four equal signs.
    const double times[] { 0.1, 0.35, 0.6, 0.85 };
    const struct { double bpm; int signs[4]; } cases[] { { 120.0, { 1, -1, 1, -1 } }, { 0.0, { 1, 1, 1, 1 } } };

    for (const auto& c : cases)
    {
        PlayingHarness play (sines(), onePatch ("<Lfo index=\"1\" shape=\"square\" beats=\"1\" rate=\"0.5\" toPitch=\"100\"/>"));
        ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;
        PlayHead head;
        head.bpm = c.bpm;
        play.processor().setPlayHead (&head);
        play.press (60, 127).wait (1.0);
        // The play head is declared after the harness and destroyed before it, so the processor
        // must let go of the pointer first.
        play.processor().setPlayHead (nullptr);

        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (semitones (pitchAt (play, times[i] - 0.05, times[i] + 0.05)), (double) c.signs[i], 0.05)
                << c.bpm << " bpm at " << times[i] << " s";
    }
}
