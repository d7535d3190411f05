#pragma once

#include <array>
#include <cstddef>

namespace zp
{

/** The latest controller values of one MIDI channel, as modulation routes read them (each 0..1,
    the wheel -1..1). Everything starts at 0, the wheel at its centre. */
struct ChannelControls
{
    std::array<float, 128> controllers {};
    std::array<float, 128> polyPressure {};   ///< by the key a note plays as
    float pitchWheel = 0.0f;
    float channelPressure = 0.0f;
};

/** The sixteen channels' values, which the sampler keeps as MIDI arrives (on the audio thread,
    where the voices read them at their control points: no allocation, no lock of its own). */
class MidiControls
{
public:
    static constexpr int numChannels = 16;
    static constexpr int resetAllControllers = 121;   ///< the controller number of the reset

    /** The channel's values, for channels 1..16 (others read and write the nearest). */
    ChannelControls& channel (int midiChannel) noexcept { return channels[index (midiChannel)]; }
    const ChannelControls& channel (int midiChannel) const noexcept { return channels[index (midiChannel)]; }

    void setController (int midiChannel, int number, int value) noexcept
    {
        if (number >= 0 && number < 128)
            channel (midiChannel).controllers[(std::size_t) number] = unit (value);
    }

    void setPolyPressure (int midiChannel, int key, int value) noexcept
    {
        if (key >= 0 && key < 128)
            channel (midiChannel).polyPressure[(std::size_t) key] = unit (value);
    }

    void setChannelPressure (int midiChannel, int value) noexcept { channel (midiChannel).channelPressure = unit (value); }

    /** Reset All Controllers (controller 121), as the MIDI recommendation for it has it: every
        controller back to 0 but expression (11) to full and the channel's volume (7) and pan (10)
        kept, the wheel to its centre, both pressures to 0. */
    void resetControllers (int midiChannel) noexcept
    {
        auto& c = channel (midiChannel);
        const auto volume = c.controllers[7], pan = c.controllers[10];
        c = ChannelControls {};
        c.controllers[7] = volume;
        c.controllers[10] = pan;
        c.controllers[11] = 1.0f;
    }

    /** 14-bit wheel value: 0 is -1, 8192 the centre, 16383 is 1. */
    void setPitchWheel (int midiChannel, int wheelValue) noexcept
    {
        const auto offset = (float) (wheelValue < 0 ? 0 : (wheelValue > 16383 ? 16383 : wheelValue)) - 8192.0f;
        channel (midiChannel).pitchWheel = offset / (offset < 0.0f ? 8192.0f : 8191.0f);
    }

private:
    static std::size_t index (int midiChannel) noexcept
    {
        return (std::size_t) (midiChannel < 1 ? 0 : (midiChannel > numChannels ? numChannels - 1 : midiChannel - 1));
    }

    static float unit (int value) noexcept { return (float) (value < 0 ? 0 : (value > 127 ? 127 : value)) / 127.0f; }

    std::array<ChannelControls, numChannels> channels {};
};

} // namespace zp
