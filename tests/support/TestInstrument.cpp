/*
 * Adds sine samples to a container and builds XML text around them: strings from sound are joined
 * and passed to instrument as its sounds.
 */
#include "TestInstrument.h"

#include "Signals.h"

#include <cmath>

namespace TestInstrument
{
void addSine (SampleBinWriter& container, const std::string& name, double frequency, double seconds, int sampleRate,
              float amplitude)
{
    // Rounding keeps 0.1 s at 44100 Hz at 4410 frames.
    container.addSample (name, sampleRate, 16, testsupport::sine (frequency, sampleRate, (int) std::llround (seconds * sampleRate), amplitude));
}

std::string instrument (const std::string& sounds, const std::string& patches)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>\n<Sounds>\n" + sounds + "</Sounds>\n<Patches>\n"
         + patches + "</Patches>\n</Instrument>\n";
}

std::string sound (const std::string& name, const std::string& sample)
{
    // Neither string is escaped, so quotes, & and < would break the XML.
    return "<Sound name=\"" + name + "\"><SoundElement velocityRangeFrom=\"0\" velocityRangeTo=\"1\" xFadeVelocityTo=\"1\" sample=\""
         + sample + "\"/></Sound>\n";
}
} // namespace TestInstrument
