#pragma once

#include "config/StreamingLimits.h"

#include "config/ConfigModes.h"

#include <array>
#include <optional>

namespace zp
{

/** Every setting the sampler and its voices play with, as plain values. The owner fills it from
    wherever its settings live (the processor from the host parameters, at the start of each block)
    and hands it to the sampler, which keeps its own copy for the block: a change the engine makes
    itself (a key switch choosing a sound set) is seen by every later note at once.

    The defaults are those of a fresh plug-in. */
struct EngineSettings
{
    static constexpr int numLayers = 4;       ///< layers with a gain of their own
    static constexpr int numKeyGroups = 12;   ///< key groups with settings of their own; the rest play the defaults
    static constexpr int minSoundSet = 0;
    static constexpr int maxSoundSet = 127;

    struct KeyGroup
    {
        bool mono = false;
        float gain = 1.0f;   ///< linear
        float pan = 0.0f;
        int tuneSt = 0;
        float tune = 0.0f;
        float bevel = 0.0f;
    };

    float gain = 1.0f;   ///< linear
    float pan = 0.0f;
    int tuneSt = 0;
    float tune = 0.0f;
    float veloSens = 1.0f;
    int ksRangeShift = 0;
    int plRangeShift = 0;

    // Envelope times in seconds, sustain as a level.
    float offsetT = 0.0f;
    float attackT = 0.0f;
    float holdT = 0.0f;
    float decayT = 0.0f;
    float sustainDb = 1.0f;
    float releaseT = 0.1f;

    std::array<float, numLayers> layerGain { 1.0f, 1.0f, 1.0f, 1.0f };   ///< linear
    std::array<KeyGroup, numKeyGroups> keyGroups {};

    PressureMode pressureMode = PressureMode::velocity;
    int pressureController = 1;   ///< MIDI controller number

    PitchWheelMode pitchWheelMode = PitchWheelMode::off;
    int pitchWheelRange = 12;     ///< semitones
    float pitchWheelRetriggerReleaseT = 0.005f;
    float pitchWheelRetriggerOffsetT = 0.0f;
    float pitchWheelRetriggerAttackT = 0.005f;

    LegatoMode legatoMode = LegatoMode::off;
    float legatoReleaseT = 0.005f;
    float legatoOffsetT = 0.0f;
    float legatoAttackT = 0.005f;

    bool monoMode = false;
    int soundSet = 0;

    // What a note asks of streaming, in frames (the container's own settings limit it further).
    int dfdPreloadFrames = StreamingLimits::preloadFrames.def;
    int dfdLoadFrames = StreamingLimits::loadFrames.def;
    int dfdLoadAtFramesLeft = StreamingLimits::loadAtFramesLeft.def;

    /** The host's tempo in beats per minute, 0 when it gives none (LFO rates in beats follow it). */
    double tempoBpm = 0.0;
};

/** What the engine changed in its settings while it played, for the owner to make lasting
    (the processor writes it into the host parameters after the block). A field is set when the
    engine asked for that value; the last request of the block wins. */
struct EngineChanges
{
    /** The sound set a key switch asked for, as the configuration gives it (the settings hold it
        limited to the sound-set range). */
    std::optional<int> soundSet;
    std::optional<LegatoMode> legatoMode;

    bool any() const noexcept { return soundSet.has_value() || legatoMode.has_value(); }
};

} // namespace zp
