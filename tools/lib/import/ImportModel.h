#pragma once

#include "samplebin/LoopMode.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

namespace zp
{

/** What a sound font or SFZ file says about its instruments, in the units of neither format:
    seconds, decibels, cents, MIDI keys and sample frames. The readers fill it; the mapper turns it
    into our configuration. It holds more than the configuration can keep today (loops, per-zone
    envelopes, start offsets), so that later mappings only have to read it. */
namespace import
{
/** A volume envelope. Times in seconds, the sustain level in dB (0 = full, negative below). */
struct Envelope
{
    double delay = 0.0, attack = 0.0, hold = 0.0;
    double decay = 0.0;           ///< time to reach the sustain level
    double sustainDb = 0.0;
    double release = 0.0;         ///< time of the fall to silence

    /** Decay and release move linearly in decibels (sound fonts: the release time is that of a
        96 dB fall), rather than linearly in amplitude. */
    bool fallsInDecibels = false;

    bool operator== (const Envelope& o) const noexcept
    {
        return delay == o.delay && attack == o.attack && hold == o.hold && decay == o.decay
               && sustainDb == o.sustainDb && release == o.release && fallsInDecibels == o.fallsInDecibels;
    }

    bool operator!= (const Envelope& o) const noexcept { return ! operator== (o); }
};

/** One mono sample. Stereo sources are split by the reader into two samples. */
struct Sample
{
    std::string name;             ///< unique within the instrument, usable as a file name
    int sampleRate = 44100;
    int bitsPerSample = 16;       ///< depth to store: 8, 16, 24 (integer) or 32 (float)
    std::vector<float> frames;
    juce::int64 loopStart = -1;   ///< loop points the sample itself carries (frames), -1 when none
    juce::int64 loopEnd = -1;     ///< first frame after the loop
};

/** A zone of a preset: one sample placed on a key and velocity range with its settings. */
struct Region
{
    int sample = -1;              ///< index into Instrument::samples
    int loKey = 0, hiKey = 127;
    int loVel = 1, hiVel = 127;
    int rootKey = 60;             ///< key at which the sample plays at its recorded pitch
    double tuneCents = 0.0;       ///< fine tuning, sample correction included
    int transpose = 0;            ///< coarse tuning, semitones
    double keyTrackCents = 100.0; ///< pitch change per key (SF2 scale tuning, SFZ pitch_keytrack)
    double gainDb = 0.0;
    double pan = 0.0;             ///< -1 left .. 1 right, constant-power law (centre -3 dB per side)
    bool stereoLeft = false;      ///< half of a stereo source: pan is a hard channel assignment
    bool stereoRight = false;
    double velocityExponent = 2.0; ///< the level follows (velocity / 127) to this power (0: velocity ignored)
    Envelope envelope;
    zp::LoopMode loopMode = zp::LoopMode::none;   ///< sustain: loops until the note is released, then plays on
    bool oneShot = false;         ///< plays to its end whatever the note does, unlooped
    juce::int64 loopStart = -1, loopEnd = -1;   ///< frames; loopEnd is the first frame after the loop
    double loopCrossfade = 0.0;   ///< seconds
    juce::int64 offset = 0;       ///< start offset, frames
    juce::int64 end = -1;         ///< last frame to play + 1, -1 for the sample's end
    int exclusiveClass = 0;       ///< the zone's class (SF2 exclusive class, SFZ group); 0 for none
    int offBy = 0;                ///< notes of this class stop the zone (SF2: its own class; SFZ off_by)
    int seqLength = 1, seqPosition = 1;
    int switchLo = -1, switchHi = -1, switchKey = -1;   ///< SFZ key switches (sw_lokey, sw_hikey, sw_last)
};

/** A preset (SF2) or an instrument file (SFZ): what becomes one patch. */
struct Preset
{
    std::string name;
    int bank = 0, program = 0;
    std::vector<Region> regions;

    /** What the source holds that this model does not keep, counted per kind:
        "filters" -> number of zones, etc. */
    std::map<std::string, int> unsupported;

    /** A sample a zone plays that the reader cannot decode (compressed, Ogg Vorbis), empty when
        none: such a preset is refused rather than imported with a zone missing. */
    std::string compressedSample;

    void note (const std::string& what, int count = 1) { unsupported[what] += count; }
};

struct Instrument
{
    std::string name;
    std::vector<Sample> samples;
    std::vector<Preset> presets;
    juce::StringArray infoLines;  ///< name, copyright, comments: the editor's About text
    juce::StringArray warnings;   ///< faults of the source that did not stop the reading
};
} // namespace import

} // namespace zp
