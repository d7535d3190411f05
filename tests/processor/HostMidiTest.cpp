// The host's MIDI as the audio path reads it: channel messages only, in their order, rewritten
// within the room reserved for them.

#include "processor/HostMidi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using M = juce::MidiMessage;

// `length` is the size of the whole message: createSysExMessage puts 0xf0 before the body and 0xf7
// after it, so sysEx (6) has four body bytes. It must be at least 2, or the unsigned subtraction
// wraps to a huge size.
juce::MidiMessage sysEx (int length)
{
    std::vector<juce::uint8> body ((size_t) length - 2, 0x11);
    return M::createSysExMessage (body.data(), (int) body.size());
}

/** "position:hex bytes" for each event. */
std::vector<std::string> describe (const juce::MidiBuffer& midi)
{
    // As text, one comparison covers position, bytes and order, and a failure prints readably: the
    // note on below, at position 0, becomes "0:90 3c 64".
    std::vector<std::string> out;

    for (const auto metadata : midi)
        out.push_back (std::to_string (metadata.samplePosition) + ":"
                       + juce::String::toHexString (metadata.data, metadata.numBytes).toStdString());

    return out;
}
} // namespace

TEST (HostMidi, KeepsTheChannelMessagesInTheirOrderAndLeavesOutTheRest)
{
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        bool kept;
    };

    // Channels count from 1 here but from 0 in the status byte, so the note off on channel 16
    // starts with 0x8f. The messages to be left out all start with 0xf0 or above.
    const Case cases[] = {
        { "note on", M::noteOn (1, 60, (juce::uint8) 100), true },
        { "note off", M::noteOff (16, 60, (juce::uint8) 10), true },
        { "poly pressure", M::aftertouchChange (2, 60, 90), true },
        { "controller", M::controllerEvent (3, 64, 127), true },
        { "all notes off", M::allNotesOff (4), true },
        { "program change", M::programChange (5, 7), true },
        { "channel pressure", M::channelPressureChange (6, 80), true },
        { "pitch bend", M::pitchWheel (7, 12000), true },
        { "SysEx, 6 bytes", sysEx (6), false },
        { "SysEx, 300 bytes", sysEx (300), false },
        { "meta event", M::textMetaEvent (1, "marker"), false },
        { "song position", M::songPositionPointer (32), false },
        { "clock", M::midiClock(), false },
        { "start", M::midiStart(), false },
        { "active sensing", M (0xfe), false },
    };

    juce::MidiBuffer host;
    std::vector<std::string> expected;
    // Steps of 3 give each event a position of its own, so a kept event that was moved would show:
    // the pitch bend, eighth in the table, must still be at 21.
    int position = 0;

    for (const auto& c : cases)
    {
        host.addEvent (c.message, position);

        if (c.kept)
            expected.push_back (std::to_string (position) + ":"
                                + juce::String::toHexString (c.message.getRawData(), c.message.getRawDataSize()).toStdString());

        position += 3;
    }

    zp::HostMidi filter;
    filter.keepChannelMessages (host);
    EXPECT_EQ (describe (host), expected);
    // The count is of channel messages lost for want of room, so the seven events left out on
    // purpose do not add to it.
    EXPECT_EQ (filter.getEventsDropped(), 0u);

    // A block of channel messages only stays as it is; an empty one empty.
    filter.keepChannelMessages (host);
    EXPECT_EQ (describe (host), expected);

    juce::MidiBuffer sysExOnly, none;
    sysExOnly.addEvent (sysEx (100), 7);
    filter.keepChannelMessages (sysExOnly);
    filter.keepChannelMessages (none);
    EXPECT_TRUE (sysExOnly.isEmpty());
    EXPECT_TRUE (none.isEmpty());

    for (const auto& c : cases)
        EXPECT_EQ (zp::HostMidi::isChannelMessage (c.message.getRawData(), c.message.getRawDataSize()), c.kept) << c.what;
}

TEST (HostMidi, ABlockRewrittenBeyondTheRoomLosesItsLastChannelMessagesAndCountsThem)
{
    // Room follows the block size, never below minEvents.
    struct Case
    {
        int blockFrames;
        int events;
        int expectedKept;
    };

    // 64 frames are fewer than minEvents, so minEvents is the room: filling it exactly loses
    // nothing, five more lose five. With 8192 frames the block size is the room, and 8200 events
    // lose eight.
    const Case cases[] = {
        { 64, zp::HostMidi::minEvents, zp::HostMidi::minEvents },
        { 64, zp::HostMidi::minEvents + 5, zp::HostMidi::minEvents },
        { 8192, 8200, 8192 },
    };

    for (const auto& c : cases)
    {
        // A system-exclusive message first, so that the block is rewritten.
        juce::MidiBuffer host;
        host.addEvent (sysEx (20), 0);

        // Sixteen events share each position and positions never go down, so the buffer keeps the
        // order of insertion. The remainder keeps the controller value within seven bits.
        for (int i = 0; i < c.events; ++i)
            host.addEvent (M::controllerEvent (1, 7, i % 128), i / 16);

        zp::HostMidi filter;
        filter.reserve (c.blockFrames);
        filter.keepChannelMessages (host);

        EXPECT_EQ (host.getNumEvents(), c.expectedKept) << c.blockFrames << " frames, " << c.events << " events";
        // The system-exclusive message takes no room and is not counted.
        EXPECT_EQ (filter.getEventsDropped(), (std::uint64_t) (c.events - c.expectedKept));

        // The first ones are kept, in order.
        int i = 0;

        for (const auto metadata : host)
        {
            // The third byte is the controller value. Had the second case lost its five events
            // from the front, the first value would be 5, not 0.
            ASSERT_EQ (metadata.data[2], i % 128);
            ++i;
        }
    }

    // Without anything to take out, nothing is: the room only matters when a block is rewritten.
    juce::MidiBuffer many;

    for (int i = 0; i < zp::HostMidi::minEvents + 10; ++i)
        many.addEvent (M::controllerEvent (1, 7, i % 128), i / 16);

    zp::HostMidi filter;
    filter.keepChannelMessages (many);
    EXPECT_EQ (many.getNumEvents(), zp::HostMidi::minEvents + 10);
    EXPECT_EQ (filter.getEventsDropped(), 0u);
}
