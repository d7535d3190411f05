#pragma once

#include <optional>

struct KeyGroupConfig;

namespace zp
{
struct ChannelControls;

/** What the sampler settles for a note before its voice starts: the key group's values at the
    key, the pitch the note plays and the changed start of a legato or retriggered note. The
    sampler fills one per note and hands it to the voice whole; a retrigger carries the key group
    part over to the restarted note. */
struct NoteContext
{
    /** The key group's values at the note's key; a note outside every group, or in a group past
        the twelfth (which has no parameters), plays with these defaults. */
    struct KeyGroup
    {
        const KeyGroupConfig* group = nullptr;   ///< the note's group, compared by identity
        float gain = 1.0f;
        float pan = 0.0f;
        int tuneSt = 0;
        float tune = 0.0f;
        float bevelFactor = 1.0f;
    };

    KeyGroup keyGroup;

    /** Key whose pitch the note plays; unset, the note plays at its own key. Every value is a
        pitch, negative ones included: a note bent or retriggered below key 0 goes on down. */
    std::optional<int> pitchNote;

    float offsetOverride = -1.0f;   ///< start offset in seconds for this note, -1 unset
    float attackOverride = -1.0f;   ///< a longer attack for this note, -1 unset

    /** A factor on the note's level: a release sample's fall with the time its key was held. */
    float level = 1.0f;

    /** The sampler's clock at the note, in seconds rendered since it started: free-running LFOs
        take their phase from it, so all notes of a sound share it. */
    double clockSeconds = 0.0;

    /** The latest controller values of the note's channel, which modulation routes read while it
        plays; null reads as all at rest. */
    const ChannelControls* controls = nullptr;
};
} // namespace zp
