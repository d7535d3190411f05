#pragma once

#include "samplebin/SampleBinWriter.h"

#include <string>

/** Containers and instrument texts for tests that play: pure sines, so that pitch can be told by
    frequency, and small XML documents written the way an instrument author would. */
namespace TestInstrument
{
    /** A 16-bit container sample holding a sine of the given frequency. */
    void addSine (SampleBinWriter& container, const std::string& name, double frequency, double seconds = 2.0,
                  int sampleRate = 44100, float amplitude = 0.5f);

    /** An Instrument document with the given Sounds definitions and Patch elements. */
    std::string instrument (const std::string& sounds, const std::string& patches);

    /** A one-layer sound definition playing one sample. */
    std::string sound (const std::string& name, const std::string& sample);
}
