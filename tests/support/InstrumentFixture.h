#pragma once

// A small instrument for tests that go through the whole loading chain: a container with sine
// samples and a configuration text of chosen patches. Header-only, so the fixture generator of
// the VST2 test can use it without the test support library.

#include "Signals.h"
#include "TestInstrument.h"

#include "samplebin/SampleBinWriter.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <string>
#include <vector>

namespace instrumentFixture
{
constexpr int sampleRate = 44100;

/** The sine sample plays at its recorded pitch on this key: 440 Hz on A4. */
constexpr int centreNote = 69;
constexpr double sineHz = 440.0;

inline double frequencyOfKey (int key)
{
    return sineHz * std::pow (2.0, (key - centreNote) / 12.0);
}

/** One patch: the sine sound over the whole keyboard unless other sound references are given. */
struct Patch
{
    std::string name;
    float releaseTime = 0.05f;
    float attackTime = 0.0f;
    std::string sounds = "<Sound name=\"sine\" noteRangeFrom=\"0\" noteRangeTo=\"127\" centerNote=\"69\"/>";
    std::string extra {};   // further children of the Patch element
    int numVoices = 8;
};

/** Escapes a text for an XML attribute. */
inline std::string xmlAttribute (const std::string& text)
{
    std::string out;

    for (auto c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c; break;
        }
    }

    return out;
}

/** The configuration text: the sounds "sine" (sample "sine440") and "broken" (samples that
    the container lacks), then the patches in order. */
inline std::string instrumentXml (const std::vector<Patch>& patches)
{
    std::string xml;

    for (const auto& p : patches)
    {
        xml += "  <Patch name=\"" + xmlAttribute (p.name) + "\">"
             + "<Setup numVoices=\"" + std::to_string (p.numVoices) + "\" veloSens=\"0\"/>"
             + "<AHDSREnvelope attackTime=\"" + std::to_string (p.attackTime)
             + "\" sustainDb=\"0\" releaseTime=\"" + std::to_string (p.releaseTime) + "\"/>"
             + p.extra
             + "<Sounds>" + p.sounds + "</Sounds></Patch>\n";
    }

    return TestInstrument::instrument (
        "  <Sound name=\"sine\" velLayers=\"1\"><SoundElement sample=\"sine440\"/></Sound>\n"
        "  <Sound name=\"broken\" velLayers=\"1\"><SoundElement sample=\"absent1\"><Sample name=\"absent2\"/></SoundElement></Sound>\n",
        xml);
}

/** Writes "Zantor_Perkal.bin" into the folder with the configuration text (none when empty)
    and a one-second sine of 440 Hz named "sine440". */
inline bool writeContainer (const juce::File& folder, const std::string& setupXml)
{
    zp::SampleBinWriter writer;

    if (! setupXml.empty())
        writer.addEntry ("setup.xml", setupXml);

    writer.addSample ("sine440", sampleRate, 16, testsupport::sine (sineHz, sampleRate, sampleRate));
    return writer.writeTo (folder.getChildFile ("Zantor_Perkal.bin"));
}
} // namespace instrumentFixture
