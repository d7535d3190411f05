#pragma once

#include <juce_core/juce_core.h>

#include "samplebin/BinLoop.h"

#include <optional>

#include <string>
#include <vector>

namespace zp
{

/** The demo instrument, made entirely by code: synthesised samples (a piano and a harp in
    zones of three cross-faded velocity layers with round-robin variations, a long drone
    string for streaming and a held organ pipe with a sustain loop), pictures drawn in code, and a configuration with several patches
    (key switches between two sound sets, a mono key group with legato, a streamed patch) and
    an editor layout that places every control the editor knows. Deterministic. */
struct DemoInstrument
{
    struct Sample
    {
        std::string name;
        int sampleRate = 44100;
        int bitsPerSample = 16;
        std::vector<float> frames;
        std::optional<zp::BinLoop> loop;
    };

    struct Picture
    {
        std::string name;           ///< "background" for the background
        juce::MemoryBlock png;
    };

    std::string setupXml;
    std::vector<Picture> pictures;  ///< the background first
    std::vector<Sample> samples;

    /** Builds everything (about a second of synthesis). */
    static DemoInstrument create();

    /** Writes it as a container through the project's writer; false on failure. */
    bool writeContainer (const juce::File& file) const;

    /** Writes it as a folder that `zp-bin pack` turns into the same container: setup.xml,
        background.png, the other pictures, one WAV file per sample and a pack.xml manifest that
        keeps the order. False on failure. */
    bool writeFolder (const juce::File& folder) const;
};

} // namespace zp
