#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zp
{

/** Takes out of the host's MIDI what the audio path would only copy onto the heap to ignore.

    The keyboard state and the synthesiser turn every event into a message object, which puts
    anything longer than eight bytes (a system-exclusive message, typically) on the heap; neither
    acts on anything but channel messages. A block that holds other events has its channel
    messages copied, reading the bytes only, into room reserved here, and written back into the
    host's buffer, which they fill no further than its events did: nothing allocates. A block of
    channel messages only, the usual case, is left as it is. */
class HostMidi
{
public:
    /** Room for a block of defaultFrames frames. */
    HostMidi();

    /** Keeps room for a block of this many frames, one channel message per frame, at least
        minEvents and at most maxEvents. Not on the audio thread. */
    void reserve (int maximumBlockFrames);

    /** Audio thread: leaves the channel messages of the block in their order and takes out
        everything else. A block with other events and more channel messages than there is room
        for loses the last of those, and they are counted. */
    void keepChannelMessages (juce::MidiBuffer& midi) noexcept;

    /** Channel messages taken out for want of room since this object was made (any thread). */
    std::uint64_t getEventsDropped() const noexcept { return eventsDropped.load (std::memory_order_relaxed); }

    /** True for the events kept: a channel message (status 0x80 to 0xef). */
    static bool isChannelMessage (const juce::uint8* data, int numBytes) noexcept
    {
        return numBytes > 0 && numBytes <= 3 && data[0] >= 0x80 && data[0] < 0xf0;
    }

    static constexpr int defaultFrames = 4096;
    static constexpr int minEvents = 4096;
    static constexpr int maxEvents = 65536;

private:
    /** What one event takes in a MidiBuffer: its time, its size and at most three bytes. */
    static constexpr std::size_t bytesPerEvent = sizeof (juce::int32) + sizeof (juce::uint16) + 3;

    juce::MidiBuffer kept;
    std::size_t room = 0;   // in bytes, reserved in kept
    std::atomic<std::uint64_t> eventsDropped { 0 };
};

} // namespace zp
