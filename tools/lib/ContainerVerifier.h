#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zp
{

/** What `zp-bin verify` finds in a container: structural faults, configuration parse errors with
    line and column, and per patch the sample names the container lacks, sounds that play on no
    key, layer values outside 0 to 3, key groups beyond the twelfth, and whether the patch
    activates (and sounds) in the real processor. */
struct VerifyReport
{
    enum class Level { note, warning, error };

    struct Finding
    {
        Level level;
        juce::String text;
    };

    struct Patch
    {
        int index = 0;
        juce::String name;
        std::vector<Finding> findings;
        bool activationChecked = false;
        bool activated = false;
        bool played = false;
    };

    std::vector<Finding> general;   ///< container, configuration, loading, unused samples
    std::vector<Patch> patches;

    int count (Level level) const;

    /** 0 when nothing is wrong; 1 when an error was found (a patch that cannot activate, a
        configuration the plug-in cannot read, a damaged container); 2 for warnings only when
        `strict`. */
    int exitCode (bool strict) const;

    juce::String toText() const;
};

class ContainerVerifier
{
public:
    struct Options
    {
        bool activate = true;   ///< activate every patch in a processor
        bool play = true;       ///< and play a note per sound of it
        juce::File configurationOverride;
    };

    static VerifyReport verify (const juce::File& container, const Options& options);
};

} // namespace zp
