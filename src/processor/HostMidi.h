#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zp
{

/** The host's MIDI as the audio path takes it: the channel messages of a block, copied into a
    buffer whose room was reserved beforehand.

    The keyboard state and the synthesiser turn every event into a message object, which puts
    anything longer than eight bytes (a system-exclusive message, typically) on the heap, only to
    ignore it: neither acts on anything but channel messages. The copy leaves out every other
    event, reading the bytes only, so nothing the host sends allocates on the audio thread. The
    keyboard state then adds the on-screen keyboard's notes into the copy, in room kept for them,
    rather than into the host's buffer, which may have none. */
class HostMidi
{
public:
    /** Room for a block of defaultFrames frames. */
    HostMidi();

    /** Keeps room for a block of this many frames, one channel message per frame (at least
        minHostEvents, at most maxHostEvents), and for keyboardEvents of the on-screen
        keyboard's. Not on the audio thread. */
    void reserve (int maximumBlockFrames);

    /** Audio thread: a copy of the channel messages of `source`, in their order, valid until the
        next call. A block with more channel messages than there is room for loses the rest, and
        they are counted. */
    juce::MidiBuffer& copyChannelMessages (const juce::MidiBuffer& source) noexcept;

    /** Channel messages left out for want of room since this object was made (any thread). */
    std::uint64_t getEventsDropped() const noexcept { return eventsDropped.load (std::memory_order_relaxed); }

    /** True for the events the copy keeps: a channel message (status 0x80 to 0xef). */
    static bool isChannelMessage (const juce::uint8* data, int numBytes) noexcept
    {
        return numBytes > 0 && numBytes <= 3 && data[0] >= 0x80 && data[0] < 0xf0;
    }

    static constexpr int defaultFrames = 4096;
    static constexpr int minHostEvents = 4096;
    static constexpr int maxHostEvents = 65536;
    static constexpr int keyboardEvents = 512;

private:
    /** What one event takes in a MidiBuffer: its time, its size and at most three bytes. */
    static constexpr std::size_t bytesPerEvent = sizeof (juce::int32) + sizeof (juce::uint16) + 3;

    juce::MidiBuffer buffer;
    std::size_t roomForHost = 0;   // in bytes; the rest of the reserved room is the keyboard's
    std::atomic<std::uint64_t> eventsDropped { 0 };
};

} // namespace zp
