#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** Finds where an XML text goes wrong, with line and column. JUCE's parser says what went wrong
    but not where, and it tolerates some faults (a closing tag that names another element, text
    after the root) that are still worth a warning.

    Problems marked fatal are those that make JUCE's parser reject the text, or that would make
    parsing it unsafe (nesting deeper than maxDepth: JUCE recurses once per level). */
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

    /** Deepest element nesting accepted. Real configurations nest half a dozen levels. */
    static constexpr int maxDepth = 256;

    /** The problems of a UTF-8 text in document order (empty when it is well-formed). Stops at
        the first fatal problem, or after a handful of warnings. */
    static std::vector<Problem> check (const std::string& text);
};
