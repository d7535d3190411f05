// The whole audio path as the host drives it (the processor's processBlock: the keyboard state,
// the sampler, the pedal bookkeeping) allocates and frees nothing for any MIDI a host may send,
// and nothing over a passage of playing in each wheel, pressure and legato mode. Counting:
// AllocationCounting.h.
//
// Set ZP_ALLOCATION_TABLE=1 to print what each input cost.

#include "support/AllocationCounting.h"
#include "support/MidiPassage.h"

#include "support/LogCapture.h"
#include "support/PlayingHarness.h"
#include "support/TestInstrument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using allocationCounting::CountOnThisThread;

namespace
{
// Also the length the harness is prepared with, so each call passes a block of the full announced
// size.
constexpr int blockSize = 512;

/** Two sound sets of sines, a mono key group below middle C and a key switch at 26; with
    release samples, choking and choked, when asked; the patch's further elements, when given, go
    before its sounds. */
std::string instrumentXml (bool releaseSamples = false, const std::string& more = {})
{
    // The release sound sits in choke group 2 and lists groups 1 and 2 as choking it, while the
    // plain tone joins group 1 below. A new tone and another release sample are thus both set up
    // to cut one that is ringing.
    const std::string released = releaseSamples ? "<Sound name=\"tone\" noteRangeFrom=\"36\" noteRangeTo=\"127\" centerNote=\"60\" trigger=\"release\""
                                                  " releaseDecayDb=\"6\" chokeGroup=\"2\" chokedBy=\"1 2\"/>"
                                                : "";
    const std::string choking = releaseSamples ? " chokeGroup=\"1\"" : "";

    // The key switch counts from the start of its range: 24 + 2 = 26. That lies below 36, where
    // the sounds begin, so the switch key has no sound of its own. Keys 36 to 59 are mono and the
    // rest polyphonic, and eight voices leave room beside the three notes that play() holds.
    return TestInstrument::instrument (TestInstrument::sound ("tone", "sine") + TestInstrument::sound ("high", "sine2"),
                                       "<Patch name=\"Test\"><Setup numVoices=\"8\"/>"
                                       "<AHDSREnvelope attackTime=\"0.01\" releaseTime=\"0.02\"/>"
                                       "<Keyswitches rangeFromKey=\"24\" rangeToKey=\"35\"><Keyswitch key=\"2\" parameter=\"1\" name=\"High\"/></Keyswitches>"
                                       "<KeyGroups><KeyGroup mono=\"1\" rangeFromKey=\"36\" rangeToKey=\"59\"/><KeyGroup rangeFromKey=\"60\" rangeToKey=\"127\"/></KeyGroups>"
                                       + more + "<Sounds><Sound name=\"tone\" noteRangeFrom=\"36\" noteRangeTo=\"127\" centerNote=\"60\"" + choking + "/>"
                                       "<Sound name=\"high\" noteRangeFrom=\"36\" noteRangeTo=\"127\" centerNote=\"60\" soundSet=\"1\"/>"
                                       + released + "</Sounds></Patch>\n");
}

// Three seconds far outlast the blocks one input takes (512 frames at 44100 Hz are about 12 ms),
// so a held note does not end by running out of sample while it is counted.
zp::SampleBinWriter sines()
{
    zp::SampleBinWriter container;
    TestInstrument::addSine (container, "sine", 441.0, 3.0);
    TestInstrument::addSine (container, "sine2", 882.0, 3.0);
    return container;
}

// The length includes the F0 and F7, so it must be at least 2: a length of 6 gives the four body
// bytes 0, 1, 2, 3.
juce::MidiMessage sysEx (int length)
{
    // The framework adds the F0 and F7 around the body.
    std::vector<juce::uint8> body ((size_t) length - 2);

    // The remainder keeps each byte below 128, as MIDI demands of data bytes; a higher one would
    // read as a status byte inside the message.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = (juce::uint8) (i % 128);

    return juce::MidiMessage::createSysExMessage (body.data(), (int) body.size());
}

// One row of the table: the events of the counted block, the modes to set first, and optionally
// something to do to the processor directly.
struct Input
{
    std::string what;
    std::function<void (juce::MidiBuffer&)> add;
    int wheelMode = 1;       // Continuous
    int pressureMode = 0;    // Velocity
    // Called once the three notes sound and before counting starts, for input that does not arrive
    // as MIDI from the host.
    std::function<void (SimpleSamplerComponentAudioProcessor&)> before = {};
};

std::vector<Input> inputs()
{
    using M = juce::MidiMessage;
    std::vector<Input> table;
    // The lambda holds its own copy of the message, so a row stays valid after the temporary it
    // was made from is gone.
    const auto one = [] (M m) { return [m] (juce::MidiBuffer& b) { b.addEvent (m, 10); }; };

    // Key 67 is in the polyphonic group, so it sounds beside the held notes. Start and release
    // fall in one block, so both are counted.
    table.push_back ({ "note on and off", [] (juce::MidiBuffer& b) { b.addEvent (M::noteOn (1, 67, (juce::uint8) 90), 0); b.addEvent (M::noteOff (1, 67), 200); } });
    table.push_back ({ "key switch", [] (juce::MidiBuffer& b) { b.addEvent (M::noteOn (1, 26, (juce::uint8) 90), 0); b.addEvent (M::noteOff (1, 26), 200); } });
    // On a 64-bit build juce::MidiMessage keeps up to eight bytes inside itself and puts longer
    // messages on the heap. Six and nine bytes lie on either side of that limit, so merely copying
    // the longer ones would show up in the count.
    table.push_back ({ "SysEx, 6 bytes", one (sysEx (6)) });
    table.push_back ({ "SysEx, 9 bytes", one (sysEx (9)) });
    table.push_back ({ "SysEx, 64 bytes", one (sysEx (64)) });
    table.push_back ({ "SysEx, 1000 bytes", one (sysEx (1000)) });
    table.push_back ({ "meta event (text, 30 bytes)", one (M::textMetaEvent (1, "a marker that a sequencer left")) });
    table.push_back ({ "clock, start, song position", [] (juce::MidiBuffer& b) { b.addEvent (M::midiClock(), 0); b.addEvent (M::midiStart(), 1); b.addEvent (M::songPositionPointer (64), 2); } });

    // All 128 numbers are covered, with the pedals and the channel mode messages from 120 up among
    // them. Going from 127 to 0 within the block exercises both the press and the release of
    // anything that acts as a switch.
    for (int c = 0; c < 128; ++c)
        table.push_back ({ "controller " + std::to_string (c) + ", 127 then 0",
                           [c] (juce::MidiBuffer& b) { b.addEvent (M::controllerEvent (1, c, 127), 0); b.addEvent (M::controllerEvent (1, c, 0), 100); } });

    // Controller 1 is the one that play() assigns to pressure, so these two events reach the
    // pressure handling in the modes set below.
    const auto pressureController = [] (juce::MidiBuffer& b) { b.addEvent (M::controllerEvent (1, 1, 20), 0); b.addEvent (M::controllerEvent (1, 1, 120), 100); };
    table.push_back ({ "pressure controller 1, Pressure Abs", pressureController, 1, 1 });
    table.push_back ({ "pressure controller 1, Pressure Rel", pressureController, 1, 2 });

    // Fully up (16383 is the top of the 14-bit range), then back to the centre at 8192, so each
    // wheel mode handles a departure and a return.
    const auto bend = [] (juce::MidiBuffer& b) { b.addEvent (M::pitchWheel (1, 16383), 0); b.addEvent (M::pitchWheel (1, 8192), 100); };
    table.push_back ({ "pitch bend, wheel Off", bend, 0 });
    table.push_back ({ "pitch bend, Continuous", bend, 1 });
    table.push_back ({ "pitch bend, Semitones", bend, 2 });
    table.push_back ({ "pitch bend, St Retrigger", bend, 3 });
    table.push_back ({ "channel pressure", one (M::channelPressureChange (1, 100)) });
    table.push_back ({ "poly pressure", one (M::aftertouchChange (1, 60, 100)) });
    table.push_back ({ "program change", one (M::programChange (1, 5)) });
    table.push_back ({ "all notes off", one (M::allNotesOff (1)) });
    // The block itself carries no events: the key goes down in the keyboard state, and
    // processBlock has to add the note while it is being counted.
    table.push_back ({ "on-screen keyboard note", [] (juce::MidiBuffer&) {}, 1, 0,
                       [] (SimpleSamplerComponentAudioProcessor& p) { p.getKeyboardState().noteOn (1, 62, 0.8f); } });
    return table;
}

struct Cost
{
    std::string what;
    int voicesSounding = 0;   ///< before the input: the notes that it may touch
    allocationCounting::Counts counts;
    int linesLoggedOnTheAudioThread = 0;
};

/** Each input in a block of its own while three notes sound, counting that block and the next.
    Lines logged go to the log given. */
std::vector<Cost> play (PlayingHarness& harness, const LogCapture& log, bool count)
{
    auto& processor = harness.processor();
    auto& p = harness.parameters();
    juce::AudioBuffer<float> audio (2, blockSize);
    std::vector<Cost> costs;

    // The one buffer serves all blocks, so it is cleared to keep the last output from coming back
    // as input.
    const auto render = [&] (juce::MidiBuffer& midi) { audio.clear(); processor.processBlock (audio, midi); };

    for (const auto& input : inputs())
    {
        *p.pitchWheelMode = input.wheelMode;
        *p.pressureMode = input.pressureMode;
        *p.pressureController = 1;
        *p.pitchWheelRange = 2;

        // Built before counting: adding to a MidiBuffer allocates. The block's own buffer has the
        // room the framework's plug-in wrappers give theirs, for the notes the on-screen
        // keyboard adds.
        juce::MidiBuffer notes, events, nothing;
        events.ensureSize (2048);
        // The empty block is rendered inside the counted span too, so it needs the same room.
        nothing.ensureSize (2048);
        // Two notes in the polyphonic key group and one in the mono group: three voices, which the
        // test checks for.
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        notes.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 70), 5);
        notes.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 70), 7);
        input.add (events);
        render (notes);

        // This comes after the notes' block; done earlier, the key would be taken up by that
        // uncounted block.
        if (input.before)
            input.before (processor);

        Cost cost;
        // The name is copied here because copying a string may allocate, which must not happen
        // once the counter runs.
        cost.what = input.what;
        cost.voicesSounding = processor.getActiveVoiceCount();
        const auto linesBefore = log.lines.size();
        {
            // The counter's own memory stays out of the count: new obtains it before the
            // constructor runs, and it is given back after the destructor has finished.
            std::unique_ptr<CountOnThisThread> counter (count ? new CountOnThisThread() : nullptr);
            render (events);
            // A second block without events catches work that the input leaves for the following
            // call.
            render (nothing);

            if (counter != nullptr)
                cost.counts = counter->counts();
        }
        cost.linesLoggedOnTheAudioThread = log.lines.size() - linesBefore;

        // Every note ends before the next input.
        juce::MidiBuffer end;
        // All notes off alone may not end a note, since a held pedal can sustain it, so pedals 64
        // and 66 are lifted as well and the wheel is centred. The note off for 62 ends the key
        // pressed through the keyboard state.
        end.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        end.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
        end.addEvent (juce::MidiMessage::controllerEvent (1, 66, 0), 0);
        end.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0);
        end.addEvent (juce::MidiMessage::noteOff (1, 62), 0);
        render (end);

        // Eight blocks are 4096 frames, about 93 ms, well over the patch's 20 ms release. Without
        // them, tails would still occupy voices and the next input would not start from three.
        for (int i = 0; i < 8; ++i)
            render (nothing);

        costs.push_back (cost);
    }

    return costs;
}
} // namespace

TEST (RealTimeProcessBlock, NoMidiInputAllocatesFreesOrLogsOnTheAudioThread)
{
    LogCapture log;   // outlives the processor, which writes its pending lines as it goes
    PlayingHarness harness (sines(), instrumentXml(), 44100.0, blockSize);
    // A patch that failed to load could pass by staying silent. The streamed message is evaluated
    // only on failure, so front() is never called on an empty list.
    ASSERT_TRUE (harness.reports().empty()) << harness.reports().front().message;

    // The first round sizes whatever the first notes size; the second is counted.
    play (harness, log, false);
    const auto costs = play (harness, log, true);

    // Only the presence of the variable counts: any value, even 0, turns the table on.
    const auto print = std::getenv ("ZP_ALLOCATION_TABLE") != nullptr;

    if (print)
        std::cout << "input | allocations | frees | lines logged on the audio thread\n";

    for (const auto& c : costs)
    {
        // Guards against an empty success: with no voices sounding, zero allocations would prove
        // little.
        EXPECT_EQ (c.voicesSounding, 3) << c.what;
        EXPECT_EQ (c.counts.allocations, 0) << c.what;
        EXPECT_EQ (c.counts.frees, 0) << c.what;
        EXPECT_EQ (c.linesLoggedOnTheAudioThread, 0) << c.what;

        if (print)
            std::cout << c.what << " | " << c.counts.allocations << " | " << c.counts.frees << " | " << c.linesLoggedOnTheAudioThread << "\n";
    }
}

namespace
{
/** A host's play head with a tempo. */
struct TempoPlayHead final : juce::AudioPlayHead
{
    // Only the tempo is filled in. At 104 beats per minute half a beat, the length the second LFO
    // of the modulated patch names, is about 0.29 s.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm (104.0);
        return position;
    }
};

// Declared ahead so that the tests can stand before the long body; the unnamed namespace below is
// the same one within this source.
void expectPassageAllocatesNothing (const std::string& more, juce::AudioPlayHead* playHead);
} // namespace

TEST (RealTimeProcessBlock, APassageInEveryModeAllocatesAndFreesNothing)
{
    expectPassageAllocatesNothing ({}, nullptr);
}

TEST (RealTimeProcessBlock, AFilteredAndModulatedPatchUnderATempoAllocatesNothing)
{
    // The head must outlive the call, because the processor is handed a bare pointer to it.
    TempoPlayHead head;
    expectPassageAllocatesNothing ("<Filter type=\"lowpass\" poles=\"4\" cutoff=\"800\" resonanceDb=\"6\" keyTrack=\"50\"/>"
                                   "<ModEnvelope attackTime=\"0.05\" decayTime=\"0.3\" sustain=\"0.4\" toCutoff=\"2400\" toPitch=\"50\"/>"
                                   "<Lfo index=\"1\" rate=\"5\" toPitch=\"20\"/>"
                                   "<Lfo index=\"2\" shape=\"random\" beats=\"0.5\" toPan=\"0.5\" toGainDb=\"-3\" retrigger=\"no\"/>",
                                   &head);
}

namespace
{
void expectPassageAllocatesNothing (const std::string& more, juce::AudioPlayHead* playHead)
{
    LogCapture log;
    PlayingHarness harness (sines(), instrumentXml (true, more), 44100.0, blockSize);
    // ASSERT leaves only this function, not the test that called it, and can be used here because
    // the function returns void.
    ASSERT_TRUE (harness.reports().empty()) << harness.reports().front().message;
    auto& processor = harness.processor();
    auto& p = harness.parameters();
    juce::AudioBuffer<float> audio (2, blockSize);
    processor.setPlayHead (playHead);

    const auto playPassage = [&] (bool count)
    {
        // Built afresh for every pass, since processBlock takes the MIDI by non-const reference
        // and may change it.
        auto blocks = midiPassage::passage();
        allocationCounting::Counts total;

        for (auto& block : blocks)
        {
            block.midi.ensureSize (2048);
            audio.clear();
            // One counter per block rather than per passage, so that reserving room and clearing
            // the audio between calls are not charged to the processor.
            std::unique_ptr<CountOnThisThread> counter (count ? new CountOnThisThread() : nullptr);
            processor.processBlock (audio, block.midi);

            if (counter != nullptr)
            {
                total.allocations += counter->counts().allocations;
                total.frees += counter->counts().frees;
            }
        }

        return total;
    };

    // The single uncounted pass runs in the modes the patch loads with. The modes set below get no
    // warm-up of their own, so whatever a change of mode costs in processBlock is counted.
    playPassage (false);

    // Five rows reach each wheel mode (0 to 3), each pressure mode (0 to 2) and both legato
    // settings, though not every combination. Mono mode is on only in the row { 3, 2, 1 }. The
    // first element is written out as a tuple to give the list its type.
    for (const auto& [wheelMode, pressureMode, legato] : { std::tuple<int, int, int> { 0, 0, 0 }, { 1, 1, 0 }, { 2, 0, 1 }, { 3, 2, 1 }, { 3, 0, 0 } })
    {
        *p.pitchWheelMode = wheelMode;
        *p.pressureMode = pressureMode;
        *p.pressureController = 1;
        *p.legatoMode = legato;
        *p.monoMode = pressureMode == 2;
        const auto linesBefore = log.lines.size();

        const auto counts = playPassage (true);
        const auto trace = "wheel mode " + std::to_string (wheelMode) + ", pressure mode " + std::to_string (pressureMode)
                         + ", legato " + std::to_string (legato);
        EXPECT_EQ (counts.allocations, 0) << trace;
        EXPECT_EQ (counts.frees, 0) << trace;
        EXPECT_EQ (log.lines.size(), linesBefore) << trace << ": nothing is logged on the audio thread";
    }

    // Shows that the passage really reached the retrigger code in wheel mode 3; otherwise its zero
    // counts would say nothing about it.
    EXPECT_GT (processor.getRetriggerLog().getNumRetriggers(), 0u) << "the retrigger mode struck notes again";
    // The play head belongs to the caller, so the processor lets go of it before it is destroyed.
    processor.setPlayHead (nullptr);
}
} // namespace
