#pragma once

// Helpers of the importer's tests: run the mapping on a model and read the configuration back
// with the plug-in's own parser, so the tests look at what the plug-in will see.

#include "lib/import/InstrumentMapper.h"

#include "config/InstrumentConfig.h"

#include <gtest/gtest.h>

namespace import_test
{
struct Mapped
{
    zp::InstrumentMapper::Result result;
    InstrumentConfig config;

    const PatchConfig& patch (size_t i = 0) const { return config.patches.at (i); }

    /** The patch's sounds that play a key, in configuration order. */
    std::vector<const SoundConfig*> soundsOn (int key, size_t patchIndex = 0) const
    {
        std::vector<const SoundConfig*> out;

        for (const auto& s : patch (patchIndex).sounds)
            if (s.noteRangeFrom <= key && key <= s.noteRangeTo)
                out.push_back (&s);

        return out;
    }

    const zp::InstrumentMapper::OutputSample* sample (const std::string& name) const
    {
        for (const auto& s : result.samples)
            if (s.name == name)
                return &s;

        return nullptr;
    }

    bool reports (const juce::String& fragment) const
    {
        for (const auto& line : result.report)
            if (line.contains (fragment))
                return true;

        return false;
    }

    juce::String reportText() const { return result.report.joinIntoString ("\n"); }
};

inline Mapped mapAll (const zp::import::Instrument& instrument)
{
    Mapped m;
    std::vector<int> all;

    for (size_t i = 0; i < instrument.presets.size(); ++i)
        all.push_back ((int) i);

    m.result = zp::InstrumentMapper::map (instrument, all);
    EXPECT_TRUE (m.config.parse (m.result.setupXml));
    return m;
}
} // namespace import_test
