#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace zp
{

/** Walks an XML text once, front to back and without recursion, reading its markup the way
    juce::XmlDocument will, and reports what is wrong with it in document order.

    A fatal problem is one the framework's reader stops at, or one it cannot take safely (see
    XmlSafety); the walk ends there. A warning is something the reader reads past with a result
    the author may not expect, such as a closing tag that names another element. The plug-in's
    gate (XmlSafety) accepts a text exactly when the walk finds no fatal problem; the tools'
    error locator lists the problems with line and column.

    The walk reads the text up to its first zero byte, where the reader stops too. It allocates
    nothing but the stack of open elements. */
class XmlTokenizer
{
public:
    enum class Problem
    {
        // Fatal
        tooLarge,
        malformedUtf8,
        emptyDocument,
        noRootElement,
        textBeforeRoot,
        cdataBeforeRoot,
        declaration,
        instructionInElement,
        unterminatedComment,
        unterminatedCdata,
        unterminatedInstruction,
        tagNameMissing,
        illegalCharacterInTag,
        expectedEquals,
        unquotedValue,
        unterminatedValue,
        lessThanInValue,
        unfinishedTag,
        tooDeep,
        unfinishedClosingTag,
        closingTagClosesNothing,
        neverClosed,
        strayAmpersand,
        unknownEntity,
        illegalEscape,

        // Warnings: the reader goes on
        closingTagMismatch,
        extraInClosingTag,
        secondRoot,
        textAfterRoot,
        cdataAfterRoot,
        unclosedAfterRoot,
        duplicateAttribute,
        entityInCapitals
    };

    struct Finding
    {
        Problem problem = Problem::malformedUtf8;
        size_t offset = 0;                         ///< in bytes from the start of the text
        size_t nameOffset = 0, nameLength = 0;     ///< the element, attribute or entity concerned
        size_t otherOffset = 0, otherLength = 0;   ///< a mismatch: the tag of the element it closes

        bool isFatal() const noexcept { return problem < Problem::closingTagMismatch; }
    };

    struct Limits
    {
        int maxDepth = 0;      ///< deepest element nesting, self-closing elements included
        size_t maxBytes = 0;   ///< longest text, up to its first zero byte
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Each problem in document order (an element never closed is found at the end, and
            points back at its tag); the walk ends after a fatal one. */
        virtual void problemFound (const Finding&) = 0;
    };

    /** Walks the UTF-8 text and tells the listener (if any) of each problem. True when there is no
        fatal problem. */
    static bool walk (const char* utf8, size_t numBytes, Limits, Listener*);

    /** The problem in words for the person who wrote the text. */
    static juce::String describe (const Finding&, const char* utf8, size_t numBytes, Limits);

    /** Line and column of a byte offset, both from 1; a column counts characters, not bytes. */
    static void locate (const char* utf8, size_t numBytes, size_t offset, int& line, int& column) noexcept;
};

} // namespace zp
