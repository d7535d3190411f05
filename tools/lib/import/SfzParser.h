#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zp
{

/** The text side of SFZ: headers, opcodes, comments, #define and #include, and the inheritance
    of opcodes from <global>, <master> and <group> down to each <region>. Knows nothing of what
    the opcodes mean and touches no file itself: includes come through a loader, so the whole
    parser runs on untrusted text alone (and is fuzzed that way).

    Bounds: includes nest at most 16 deep, a file that includes itself (directly or through
    others) is refused, the text read in all stays below 32 MiB and the regions below 200,000. */
class SfzParser
{
public:
    using Opcodes = std::map<std::string, std::string>;

    struct Region
    {
        Opcodes opcodes;       ///< <control>, <global>, <master>, <group> and the region's own, later winning
        std::string source;    ///< "file:line" of the <region> header, for messages
    };

    struct Result
    {
        std::vector<Region> regions;
        std::map<std::string, int> ignoredHeaders;   ///< headers whose opcodes are not read, by count
        juce::StringArray warnings;
    };

    /** Fetches an included file's text by the path written after #include, and a name that is the
        same for every spelling of that file's path (cycles are found by it); returns false with a
        message in `error` when it cannot (missing, or outside the instrument's folder). */
    using IncludeLoader = std::function<bool (const std::string& path, std::string& text, std::string& resolvedName,
                                              std::string& error)>;

    /** `fileName` names the top file in messages and in cycle checks: give it as the loader
        would resolve it. */
    static Result parse (const std::string& text, const std::string& fileName, const IncludeLoader& loader);

    static constexpr int maxIncludeDepth = 16;
    static constexpr size_t maxTotalText = 32u << 20;
    static constexpr size_t maxRegions = 200000;
};

/** A key given as a number (0..127) or a note name (c4 = 60, c#4, db4); -1 when it is neither. */
int parseSfzKey (const std::string& text);

} // namespace zp
