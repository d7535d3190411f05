#pragma once

#include <vector>

namespace zp
{

/** The demo instrument's sounds, synthesised: sums of decaying, slightly inharmonic partials
    whose upper partials die away first, with a short strike noise. Deterministic: the same
    arguments always give the same frames, on every machine. Values stay within -1..1. */
struct DemoSynth
{
    /** A piano-like note: hammer brightness grows with the velocity layer (0 soft, 1 medium,
        2 hard), two decay stages (prompt sound and aftersound) of slightly detuned strings. The
        variation (0, 1, ...) changes detuning, phases and strike noise, for round robin. */
    static std::vector<float> piano (int midiNote, int layer, int variation, int sampleRate, double seconds);

    /** A plucked string (harp-like): plucked nearer the bridge and brighter with each layer. */
    static std::vector<float> pluck (int midiNote, int layer, int variation, int sampleRate, double seconds);

    /** A long plucked drone string with a shimmering spectrum (tanpura-like), for streaming. */
    static std::vector<float> drone (int midiNote, int sampleRate, double seconds);

    /** A held organ pipe: a tone whose partials are whole multiples of sampleRate / period, so
        any whole number of periods loops without a seam. The tone rises over 20 periods, holds
        steady from `holdFrom` for `holdPeriods` periods and dies away over 30 more. */
    struct Held
    {
        std::vector<float> frames;
        int loopStart = 0, loopEnd = 0;   ///< whole periods inside the steady part; end exclusive
    };

    static Held organ (int midiNote, int sampleRate);

    static double frequencyOf (int midiNote) noexcept;
};

} // namespace zp
