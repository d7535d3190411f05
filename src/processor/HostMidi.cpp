#include "HostMidi.h"

#include <algorithm>

namespace zp
{

HostMidi::HostMidi()
{
    reserve (defaultFrames);
}

void HostMidi::reserve (int maximumBlockFrames)
{
    const auto events = (std::size_t) juce::jlimit (minEvents, maxEvents, maximumBlockFrames);

    // Room only grows: the audio thread relies on what was reserved before.
    room = std::max (room, events * bytesPerEvent);
    kept.ensureSize (room);
}

void HostMidi::keepChannelMessages (juce::MidiBuffer& midi) noexcept
{
    const auto isChannel = [] (const juce::MidiMessageMetadata& m) { return isChannelMessage (m.data, m.numBytes); };

    if (std::all_of (midi.cbegin(), midi.cend(), isChannel))
        return;

    // Clearing keeps a buffer's storage, and adding within it moves bytes only: the copy stays
    // within the room reserved, the host's buffer within what its events took.
    kept.clear();
    std::size_t used = 0;
    std::uint64_t dropped = 0;

    for (const auto metadata : midi)
    {
        if (! isChannel (metadata))
            continue;

        if (used + bytesPerEvent > room)
        {
            ++dropped;
            continue;
        }

        kept.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
        used += bytesPerEvent;
    }

    midi.clear();

    for (const auto metadata : kept)
        midi.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);

    if (dropped > 0)
        eventsDropped.fetch_add (dropped, std::memory_order_relaxed);
}

} // namespace zp
