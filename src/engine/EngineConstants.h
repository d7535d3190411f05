#pragma once

namespace zp
{

/** Tunable limits of the sound engine, gathered in one place. */
namespace EngineConstants
{
    /** Voices a patch may ask for; a larger count from the configuration is cut to this. */
    constexpr int maxVoices = 1024;

    /** Samples a voice renders per pass of its inner loops; its scratch buffers hold this many. */
    constexpr int renderChunk = 256;

    /** An envelope holding a level at or below this (about -144 dB) has ended. */
    constexpr double silenceLevel = 6.3e-8;

    /** Where an exponential envelope's falling stages aim when they fall to silence: -100 dB.
        (A fall even in decibels never reaches zero; below this nothing is heard.) */
    constexpr double curveFloorLevel = 1.0e-5;
}

} // namespace zp
