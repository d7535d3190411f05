#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace zp
{

/** Which notes sound on each channel and key, and when each ends: when its key is let go, or,
    while a pedal holds it, when the pedal lets go. It follows the framework's per-voice pedal
    rules key by key (the sustain pedal holds the keys down when it goes down and every key played
    while it is down; the sostenuto pedal holds every note sounding when it goes down and ends them
    all when it comes up), so a note ends here exactly when its voices are released.

    It also counts the samples rendered, so that each note knows when it began. Fixed arrays:
    nothing here allocates. Audio thread, under the sampler's lock.
*/
class HeldNotes
{
public:
    static constexpr int numChannels = 16;
    static constexpr int numKeys = 128;

    /** What a note keeps until it ends. */
    struct Note
    {
        std::int64_t startedAt = 0;   ///< in samples rendered
        float velocity = 0.0f;
        int soundSet = 0;
    };

    HeldNotes() noexcept { clear(); }

    /** Forgets every note and pedal (the clock runs on). */
    void clear() noexcept;

    void advance (int numSamples) noexcept { now += numSamples; }
    std::int64_t getTime() const noexcept { return now; }

    /** A key's note begins now; one still held on it is forgotten. */
    void keyDown (int midiChannel, int key, float velocity, int soundSet) noexcept;

    /** The key is let go; calls ended (key, note) when the note ends with it. */
    template <typename Ended>
    void keyUp (int midiChannel, int key, Ended&& ended)
    {
        if (! isValid (midiChannel) || ! juce::isPositiveAndBelow (key, numKeys))
            return;

        auto& state = stateOf (midiChannel, key);

        if (! state.sounding || ! state.keyDown)
            return;

        state.keyDown = false;

        if (! (state.sustained || state.sostenuto))
            end (key, state, ended);
    }

    /** The sustain pedal moves; on its way up calls ended (key, note) for each note that ends. */
    template <typename Ended>
    void sustainPedal (int midiChannel, bool down, Ended&& ended)
    {
        if (! isValid (midiChannel))
            return;

        sustainDown[(size_t) (midiChannel - 1)] = down;

        for (int key = 0; key < numKeys; ++key)
        {
            auto& state = stateOf (midiChannel, key);

            if (! state.sounding)
                continue;

            if (down)
            {
                state.sustained = state.sustained || state.keyDown;
                continue;
            }

            state.sustained = false;

            if (! (state.keyDown || state.sostenuto))
                end (key, state, ended);
        }
    }

    /** The sostenuto pedal moves; on its way up calls ended (key, note) for each note it held. */
    template <typename Ended>
    void sostenutoPedal (int midiChannel, bool down, Ended&& ended)
    {
        if (! isValid (midiChannel))
            return;

        for (int key = 0; key < numKeys; ++key)
        {
            auto& state = stateOf (midiChannel, key);

            if (! state.sounding)
                continue;

            if (down)
                state.sostenuto = true;
            else if (state.sostenuto)
                end (key, state, ended);
        }
    }

    /** Every note of the channel (0: of all) stops without ending, and every sustain pedal is
        taken as up, as the framework's all-notes-off does. */
    void allNotesOff (int midiChannel) noexcept;

    /** Seconds from the note's start to now. */
    double secondsSince (const Note& note, double sampleRate) const noexcept
    {
        return sampleRate > 0.0 ? (double) (now - note.startedAt) / sampleRate : 0.0;
    }

private:
    struct KeyState
    {
        Note note;
        bool sounding = false;
        bool keyDown = false;
        bool sustained = false;
        bool sostenuto = false;
    };

    static bool isValid (int midiChannel) noexcept { return midiChannel >= 1 && midiChannel <= numChannels; }

    KeyState& stateOf (int midiChannel, int key) noexcept
    {
        return states[(size_t) ((midiChannel - 1) * numKeys + key)];
    }

    template <typename Ended>
    static void end (int key, KeyState& state, Ended& ended)
    {
        const auto note = state.note;
        state = KeyState {};
        ended (key, note);
    }

    std::array<KeyState, (size_t) (numChannels * numKeys)> states;
    std::array<bool, (size_t) numChannels> sustainDown {};
    std::int64_t now = 0;
};

} // namespace zp
