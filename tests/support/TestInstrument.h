#pragma once

// Header-only, so the fixture generators that do not link the test support library build their
// instruments the same way.

#include "Signals.h"

#include "samplebin/SampleBinWriter.h"

#include <cmath>
#include <string>

/** Containers and instrument texts for tests that play: pure sines, so that pitch can be told by
    frequency, and small XML documents written the way an instrument author would. */
namespace TestInstrument
{
    /** A 16-bit container sample holding a sine of the given frequency. */
    inline void addSine (zp::SampleBinWriter& container, const std::string& name, double frequency, double seconds = 2.0,
                         int sampleRate = 44100, float amplitude = 0.5f)
    {
        container.addSample (name, sampleRate, 16,
                             testsupport::sine (frequency, sampleRate, (int) std::llround (seconds * sampleRate), amplitude));
    }

    /** An Instrument document with the given Sounds definitions and Patch elements. */
    inline std::string instrument (const std::string& sounds, const std::string& patches)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>\n<Sounds>\n" + sounds + "</Sounds>\n<Patches>\n"
             + patches + "</Patches>\n</Instrument>\n";
    }

    /** A one-layer sound definition playing one sample. */
    inline std::string sound (const std::string& name, const std::string& sample)
    {
        return "<Sound name=\"" + name + "\"><SoundElement velocityRangeFrom=\"0\" velocityRangeTo=\"1\" xFadeVelocityTo=\"1\" sample=\""
             + sample + "\"/></Sound>\n";
    }
}
