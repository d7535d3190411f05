#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>

namespace zp
{

/** The gate every untrusted XML text passes before juce::XmlDocument sees it.

    The framework's reader recurses once per nesting level with no limit (a deeply nested text
    overflows the stack), expands entities from an inline document type definition, re-parses
    unknown entity names as markup, misreads malformed UTF-8, and loops forever on a processing
    instruction followed by text inside an element. So a text is accepted only when XmlTokenizer
    finds no fatal problem in it under these limits: well-formed UTF-8 no larger than maxBytes,
    elements nested no deeper than maxDepth, no "<!" declaration other than comments and CDATA,
    processing instructions only outside the root, only the five named entities and numeric
    character references, and the markup well-formed as far as the reader checks it. Real
    instrument and editor configurations are far inside these limits. The tools' error locator
    reports the same problems with line and column, so what they call fatal is what this refuses.

    The check runs over the very text the reader will parse: check a juce::String, then parse that
    same String (parse() does both). Parsing from a string also means the reader never opens a
    file for an external entity. A leading byte order mark is skipped. */
struct XmlSafety
{
    static constexpr int defaultMaxDepth = 256;
    static constexpr size_t defaultMaxBytes = (size_t) 16 * 1024 * 1024;

    /** True when the text may be handed to juce::XmlDocument (see the class description). */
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

} // namespace zp
