#pragma once

#include "ImportModel.h"

#include <juce_core/juce_core.h>

namespace zp
{

/** `zp-bin import`: reads a SoundFont 2 or SFZ instrument, maps the chosen presets and writes a
    container (and, when asked, the instrument folder that `zp-bin pack` turns into the same
    container), with a report of what does not map. */
class InstrumentImporter
{
public:
    struct Options
    {
        juce::StringArray presets;   ///< names or BANK:PROGRAM; empty for all
        juce::File folder;           ///< also write the editable folder here (unset: no folder)
        bool overwrite = false;      ///< write into a folder that is not empty
        juce::File report;           ///< also write the report here (unset: none)
        bool showProgress = true;
    };

    struct Result
    {
        int numPatches = 0;
        int numSamples = 0;
        juce::int64 containerBytes = 0;
        double seconds = 0.0;
        juce::StringArray summary;   ///< a line per patch
        juce::StringArray warnings;  ///< what does not map, and faults of the source
    };

    /** Runs the whole import; throws ToolError on a failure that leaves nothing usable (a file
        that is not an instrument, a preset that is not there, an output that cannot be written,
        a folder that holds files already unless overwrite is set). */
    static Result run (const juce::File& source, const juce::File& output, const Options& options);

    /** The source read into the model: SF2 by content, SFZ by the extension. */
    static import::Instrument read (const juce::File& source);

    /** Indexes of the presets chosen by name or BANK:PROGRAM (all when none is given), in the
        source's order; throws ToolError naming a choice that matches nothing. */
    static std::vector<int> choosePresets (const import::Instrument& instrument, const juce::StringArray& choices);
};

} // namespace zp
