#pragma once

#include <cstdint>

struct PatchConfig;
class SampleBin;

namespace zp
{

/** What the rings of a streaming patch are sized for, worked out when the patch is activated.

    A voice asks for a block of its sample when the last frame it reads in a host block comes
    within lead + blockFrames x increment frames of the block's start. The next host block can
    then read only frames already asked for, and each load has the lead's frames of playback
    (and never less than one host block) to arrive, whatever size of block the host renders up to
    blockFrames. A block goes into the ring segment that held the block the ring's length earlier,
    so it can only be asked for once the voice has played past that one: the ring holds whole
    segments for two host blocks at the highest increment and the lead, plus the segment being
    played and the one being filled.

    Without a plan (blockFrames 0) a ring holds two loads and the lead is loadAtFramesLeft alone:
    a block is asked for once the voice is inside the one before, at most a load minus a host
    block ahead. */
struct StreamingPlan
{
    /** The longest host block planned for (0: no plan). */
    int blockFrames = 0;

    /** The highest increment (frames of the sample per output sample) planned for. */
    float increment = 1.0f;

    /** Frames of playback a load has to arrive (the voices' loadAtFramesLeft). */
    int loadAhead = 0;

    /** Host blocks are planned for at least this long: hosts may render longer blocks than they
        announce, and patches are activated before the host has announced any. */
    static constexpr int minBlockFrames = 8192;

    /** The increment planned for at most: beyond it the rings of a hostile configuration would
        take gigabytes. Three octaves above a sample's recorded pitch at its own rate. */
    static constexpr float maxIncrement = 8.0f;

    /** Semitones above the highest key a sound covers (its tunings and the patch's included)
        that a streamed sample is planned to play at: the pitch wheel's whole range, or the same
        transposition through the tuning parameters. */
    static constexpr float pitchHeadroomSemitones = 24.0f;

    /** Frames one ring holds at most. */
    static constexpr int maxRingFrames = 1 << 20;

    /** Frames of each ring for loads of segmentFrames frames: whole segments, at least two. */
    int ringFrames (int segmentFrames) const noexcept;

    /** Whether rings sized for this plan serve the other plan's host blocks and pitches (a lead
        raised since is kept as far as the rings allow). */
    bool covers (const StreamingPlan& other) const noexcept
    {
        return other.blockFrames <= blockFrames && other.increment <= increment;
    }

    /** The plan for a patch whose streamed samples play at this output rate, with host blocks of
        up to maxBlock frames (at least minBlockFrames) and the voices' lead: the highest
        increment any of its sounds reaches with a sample the container would stream under the
        patch's preload and load sizes (at least 1, at most maxIncrement). */
    static StreamingPlan forPatch (const PatchConfig&, const SampleBin&, double outputRate, int maxBlock, int loadAhead,
                                   int preloadFrames, int loadFrames);
};

} // namespace zp
