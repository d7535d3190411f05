#pragma once

#include "config/XmlSafety.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace zp
{

/** Finds where an XML text goes wrong, with line and column. JUCE's parser says what went wrong
    but not where, and it tolerates some faults (a closing tag that names another element, text
    after the root) that are still worth a warning.

    The problems are those XmlTokenizer finds under the plug-in's own limits: a text has a fatal
    problem exactly when the plug-in's gate (XmlSafety) refuses it, either because JUCE's parser
    would reject it or because it is unsafe to parse. */
class XmlErrorLocator
{
public:
    struct Problem
    {
        int line = 0;        ///< from 1
        int column = 0;      ///< from 1, in characters
        juce::String message;
        bool fatal = true;
    };

    /** Deepest element nesting accepted: the plug-in's. Real configurations nest half a dozen levels. */
    static constexpr int maxDepth = zp::XmlSafety::defaultMaxDepth;

    /** Warnings kept; a text can hold any number, and the first few say enough. */
    static constexpr size_t maxWarnings = 8;

    /** The problems of a UTF-8 text in document order (empty when it is well-formed): the first
        warnings and, whatever number of warnings came before it, the fatal problem if there is
        one. The text ends at a zero byte, as it does for the plug-in. */
    static std::vector<Problem> check (const std::string& text);
};

} // namespace zp
