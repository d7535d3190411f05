#pragma once

#include <juce_core/juce_core.h>

class SimpleSamplerComponentAudioProcessor;

namespace zp
{

/** Plays the active patch of a processor, one note per sound (at a key the sound covers, in the
    sound's sound set, velocity 100), and measures what comes out. A streamed patch holds each
    note past its preloaded frames and measures the end of the hold, so the streamed part of the
    note has to sound too. Drives processBlock non-realtime, as a host rendering offline would. */
struct PatchAudition
{
    struct Result
    {
        int soundsPlayed = 0;
        juce::StringArray silentSounds;   ///< "name (key k)" of each sound that stayed silent
        float peak = 0.0f;                ///< over all notes
    };

    /** Silence threshold: -80 dB. */
    static constexpr float audibleLevel = 1.0e-4f;

    static Result run (SimpleSamplerComponentAudioProcessor& processor, double sampleRate = 44100.0, int blockSize = 512);
};

} // namespace zp
