#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>

/** The gate every untrusted XML text passes before juce::XmlDocument sees it.

    The framework's reader recurses once per nesting level with no limit (a deeply nested text
    overflows the stack), expands entities from an inline document type definition, re-parses
    unknown entity names as markup, misreads malformed UTF-8, and loops forever on a processing
    instruction followed by text inside an element. So a text is accepted only when it is
    well-formed UTF-8 no larger than maxBytes, nests elements no deeper than maxDepth, has no "<!"
    declaration other than comments and CDATA, has processing instructions only before the root,
    and uses only the five named entities and numeric character references. Real instrument and
    editor configurations are far inside these limits.

    The scan is one pass without recursion, over the very text the reader will parse: check a
    juce::String, then parse that same String (parse() does both). Parsing from a string also
    means the reader never opens a file for an external entity. */
struct XmlSafety
{
    static constexpr int defaultMaxDepth = 256;
    static constexpr size_t defaultMaxBytes = (size_t) 16 * 1024 * 1024;

    /** True when the text may be handed to juce::XmlDocument (see the class description). A
        text that passes may still be malformed; the reader then reports that. */
    static bool isAcceptable (const juce::String& text,
                              int maxDepth = defaultMaxDepth,
                              size_t maxBytes = defaultMaxBytes) noexcept;

    /** The same check on UTF-8 bytes that are exactly what the reader will see (for instance the
        bytes of a juce::String). Scanning stops at a zero byte, where the reader stops too. */
    static bool isAcceptableUtf8 (const char* utf8, size_t numBytes,
                                  int maxDepth = defaultMaxDepth,
                                  size_t maxBytes = defaultMaxBytes) noexcept;

    /** The document element of an untrusted text, or null when the text fails the check or is
        not a well-formed document. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text,
                                                    int maxDepth = defaultMaxDepth,
                                                    size_t maxBytes = defaultMaxBytes);

    /** The same from UTF-8 text (converted to a juce::String first, as the reader would see it). */
    static std::unique_ptr<juce::XmlElement> parse (const std::string& utf8Text,
                                                    int maxDepth = defaultMaxDepth,
                                                    size_t maxBytes = defaultMaxBytes);
};
