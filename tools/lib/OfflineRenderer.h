#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zp
{

/** Renders a standard MIDI file through the processor, exactly as a host drives it offline:
    the processor is built on the container's folder, set non-realtime, prepared, and fed blocks
    with the file's events at their sample positions. */
class OfflineRenderer
{
public:
    struct Options
    {
        juce::File container, midiFile, output;
        juce::File configurationOverride;   ///< a loose setup.xml to use instead of the container's
        juce::String patch;                 ///< a patch name, or an index from 0; empty: the first
        double sampleRate = 44100.0;
        int blockSize = 512;
        double tailSeconds = 2.0;           ///< rendered after the file's last event
        int bitsPerSample = 24;             ///< 16 or 24 (integer) or 32 (float)
        bool showProgress = true;
    };

    struct Result
    {
        juce::String patchName;
        int numNotes = 0;
        juce::int64 frames = 0;
        double audioSeconds = 0.0;
        double loadSeconds = 0.0;              ///< building the processor and activating the patch
        double wallSeconds = 0.0, cpuSeconds = 0.0;   ///< the rendering itself
        float peak = 0.0f;

        /** Audio seconds per CPU second (all threads of the process). */
        double speed() const noexcept { return cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0; }

        juce::String summary() const;
    };

    /** A MIDI file's tracks merged into one sequence with times in seconds (tempo changes of
        every track applied); `endSeconds` is the time of the last event. Throws ToolError. */
    static juce::MidiMessageSequence loadMidiFile (const juce::File& file, double& endSeconds);

    /** Renders; throws ToolError with one clear message on any failure (and writes nothing). */
    static Result render (const Options& options);
};

} // namespace zp
