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
    const auto hostEvents = (std::size_t) juce::jlimit (minHostEvents, maxHostEvents, maximumBlockFrames);

    // Room only grows: the audio thread relies on what was reserved before.
    roomForHost = std::max (roomForHost, hostEvents * bytesPerEvent);
    buffer.ensureSize (roomForHost + (std::size_t) keyboardEvents * bytesPerEvent);
}

juce::MidiBuffer& HostMidi::copyChannelMessages (const juce::MidiBuffer& source) noexcept
{
    // Clearing keeps the storage; adding within it moves bytes only.
    buffer.clear();
    std::size_t used = 0;
    std::uint64_t dropped = 0;

    for (const auto metadata : source)
    {
        if (! isChannelMessage (metadata.data, metadata.numBytes))
            continue;

        if (used + bytesPerEvent > roomForHost)
        {
            ++dropped;
            continue;
        }

        buffer.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
        used += bytesPerEvent;
    }

    if (dropped > 0)
        eventsDropped.fetch_add (dropped, std::memory_order_relaxed);

    return buffer;
}

} // namespace zp
