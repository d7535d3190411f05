#include "XmlTokenizer.h"

#include <cstdint>
#include <cstring>
#include <vector>
namespace zp
{


namespace
{
using Problem = XmlTokenizer::Problem;
using Finding = XmlTokenizer::Finding;

// The reader's identifier characters in ASCII; bytes of multi-byte characters also count, which
// can only make this walk see more names than the reader does (it then stops at them), never
// fewer.
constexpr bool isNameByteSlow (unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || c == '_' || c == '-' || c == ':' || c == '.' || c >= 0x80;
}

struct NameBytes
{
    bool is[256] {};

    constexpr NameBytes() noexcept
    {
        for (int c = 0; c < 256; ++c)
            is[c] = isNameByteSlow ((unsigned char) c);
    }
};

constexpr NameBytes nameBytes;

inline bool isNameByte (unsigned char c) noexcept { return nameBytes.is[c]; }

bool isSpaceByte (unsigned char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isHexByte (unsigned char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** Where the first malformed or overlong UTF-8 sequence starts (n when there is none). The
    framework's reader decodes such a sequence into ASCII (so "\xc0\xbc" reads as '<') and steps
    over the bytes that follow a lead byte without checking them, so past that point this walk and
    the reader could disagree about where the markup is. */
size_t firstMalformedUtf8 (const unsigned char* p, size_t n) noexcept
{
    size_t i = 0;

    while (i < n)
    {
        // Configurations are nearly all ASCII: eight bytes at a time.
        std::uint64_t eight;

        if (i + sizeof (eight) <= n && (std::memcpy (&eight, p + i, sizeof (eight)), (eight & 0x8080808080808080ull) == 0))
        {
            i += sizeof (eight);
            continue;
        }

        const auto c = p[i];

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra;
        unsigned char lo = 0x80, hi = 0xbf;   // range of the first continuation byte

        // clang-format off
        if (c >= 0xc2 && c <= 0xdf)       extra = 1;
        else if (c == 0xe0)               { extra = 2; lo = 0xa0; }
        else if (c >= 0xe1 && c <= 0xef)  extra = 2;
        else if (c == 0xf0)               { extra = 3; lo = 0x90; }
        else if (c >= 0xf1 && c <= 0xf3)  extra = 3;
        else if (c == 0xf4)               { extra = 3; hi = 0x8f; }
        else                              return i;
        // clang-format on

        if (i + extra >= n || p[i + 1] < lo || p[i + 1] > hi)
            return i;

        for (size_t k = 2; k <= extra; ++k)
            if ((p[i + k] & 0xc0) != 0x80)
                return i;

        i += extra + 1;
    }

    return n;
}

class Walk
{
public:
    Walk (const char* text, size_t length, XmlTokenizer::Limits l, XmlTokenizer::Listener* listener) noexcept
        : p (reinterpret_cast<const unsigned char*> (text)), n (length), limits (l), to (listener) {}

    bool run()
    {
        if (n > limits.maxBytes)
            return fatal ({ Problem::tooLarge, 0 });

        // Past a malformed sequence nothing is read: the walk reports it when it gets there.
        end = firstMalformedUtf8 (p, n);

        // A byte order mark is no text before the root (XmlSafety hands the reader what follows it).
        size_t i = startsWith (0, "\xef\xbb\xbf") ? 3 : 0;

        while (i < end)
        {
            const auto c = p[i];

            if (c == '<')
            {
                if (! markup (i))
                    return false;

                continue;
            }

            if (c == '&')
            {
                if ((stack.empty() && ! textOutsideRoot (i)) || ! entity (i, end))
                    return false;

                continue;
            }

            if (! stack.empty())
            {
                // Text inside an element: nothing to look at up to the next markup or entity.
                while (++i < end && p[i] != '<' && p[i] != '&') {}
                continue;
            }

            if (! isSpaceByte (c) && ! textOutsideRoot (i))
                return false;

            ++i;
        }

        if (end < n)
            return fatal ({ Problem::malformedUtf8, end });

        if (phase == Phase::beforeRoot)
            return fatal ({ sawMarkup ? Problem::noRootElement : Problem::emptyDocument, end });

        if (! stack.empty())
        {
            const auto& open = stack.back();
            const Finding f { phase == Phase::inRoot ? Problem::neverClosed : Problem::unclosedAfterRoot,
                              open.offset, open.offset + 1, open.nameLength };

            if (f.isFatal())
                return fatal (f);

            warn (f);
        }

        return true;
    }

private:
    enum class Phase
    {
        beforeRoot,
        inRoot,
        afterRoot
    };

    struct Open
    {
        size_t offset, nameLength;   // of the '<' of the start tag
    };

    bool fatal (const Finding& f)
    {
        if (to != nullptr)
            to->problemFound (f);

        return false;
    }

    void warn (const Finding& f)
    {
        if (to != nullptr)
            to->problemFound (f);
    }

    /** Text before the root is fatal (the reader finds no element); after it, it is ignored. */
    bool textOutsideRoot (size_t i)
    {
        if (phase == Phase::beforeRoot)
            return fatal ({ Problem::textBeforeRoot, i });

        if (! warnedTextAfterRoot)
        {
            warnedTextAfterRoot = true;
            warn ({ Problem::textAfterRoot, i });
        }

        return true;
    }

    /** The text ran out before a construct that began at offset was finished. When the walk
        was cut short by a malformed sequence, that is the real fault. */
    bool ranOut (Finding f)
    {
        if (end < n)
            f = { Problem::malformedUtf8, end };

        return fatal (f);
    }

    bool startsWith (size_t k, const char* literal) const noexcept
    {
        const auto len = std::strlen (literal);
        return k + len <= end && std::memcmp (p + k, literal, len) == 0;
    }

    /** Offset of the first occurrence of the terminator at or after k, or end. */
    size_t find (size_t k, const char* terminator) const noexcept
    {
        const auto len = std::strlen (terminator);

        while (k + len <= end)
        {
            const auto* first = static_cast<const unsigned char*> (std::memchr (p + k, terminator[0], end - k));

            if (first == nullptr)
                break;

            k = (size_t) (first - p);

            if (k + len <= end && std::memcmp (first, terminator, len) == 0)
                return k;

            ++k;
        }

        return end;
    }

    unsigned char byteAt (size_t k, size_t limit) const noexcept { return k < limit ? p[k] : 0; }

    size_t skipSpaces (size_t k) const noexcept
    {
        while (k < end && isSpaceByte (p[k]))
            ++k;

        return k;
    }

    size_t skipName (size_t k) const noexcept
    {
        while (k < end && isNameByte (p[k]))
            ++k;

        return k;
    }

    /** At '<': a comment, CDATA section, instruction, declaration, or a closing or start tag. */
    bool markup (size_t& i)
    {
        sawMarkup = true;

        if (startsWith (i, "<!--"))
            return skipPast (i, 4, "-->", Problem::unterminatedComment);

        if (startsWith (i, "<![CDATA["))
        {
            if (phase == Phase::beforeRoot)
                return fatal ({ Problem::cdataBeforeRoot, i });

            if (stack.empty())
                warn ({ Problem::cdataAfterRoot, i });

            return skipPast (i, 9, "]]>", Problem::unterminatedCdata);
        }

        const auto next = i + 1 < end ? p[i + 1] : 0;

        if (next == '?')
        {
            // Inside an element the reader loops forever on an instruction followed by text,
            // so instructions belong outside the root.
            if (! stack.empty())
                return fatal ({ Problem::instructionInElement, i });

            return skipPast (i, 2, "?>", Problem::unterminatedInstruction);
        }

        // A document type definition makes the reader expand entities (and open files).
        if (next == '!')
            return fatal ({ Problem::declaration, i });

        if (next == '/')
            return closingTag (i);

        return startTag (i);
    }

    bool skipPast (size_t& i, size_t skip, const char* terminator, Problem unterminated)
    {
        const auto k = find (i + skip, terminator);

        if (k == end)
            return ranOut ({ unterminated, i });

        i = k + std::strlen (terminator);
        return true;
    }

    bool closingTag (size_t& i)
    {
        const auto nameEnd = skipName (i + 2);
        const auto nameLength = nameEnd - (i + 2);
        const auto close = find (i + 2, ">");   // the reader skips to the first '>', whatever comes before

        if (close == end)
            return ranOut ({ Problem::unfinishedClosingTag, i, i + 2, nameLength });

        if (stack.empty())
            return fatal ({ Problem::closingTagClosesNothing, i, i + 2, nameLength });

        const auto open = stack.back();
        stack.pop_back();

        if (open.nameLength != nameLength || std::memcmp (p + open.offset + 1, p + i + 2, nameLength) != 0)
            warn ({ Problem::closingTagMismatch, i, i + 2, nameLength, open.offset, open.nameLength });

        if (skipSpaces (nameEnd) != close)
            warn ({ Problem::extraInClosingTag, nameEnd, i + 2, nameLength });

        if (stack.empty() && phase == Phase::inRoot)
            phase = Phase::afterRoot;

        i = close + 1;
        return true;
    }

    /** At '<' + name: the tag with its attributes, up to '>' or "/>". Only the plain form is
        taken (no comments, gaps or stray characters inside a tag, no '<' in values), so the
        reader and this walk agree on where every tag ends. */
    bool startTag (size_t& i)
    {
        const auto nameStart = i + 1;
        auto k = skipName (nameStart);
        const auto nameLength = k - nameStart;

        if (nameLength == 0)
            return nameStart >= end ? ranOut ({ Problem::tagNameMissing, i }) : fatal ({ Problem::tagNameMissing, i });

        if (stack.empty() && phase == Phase::afterRoot)
            warn ({ Problem::secondRoot, i });

        if ((int) stack.size() >= limits.maxDepth)
            return fatal ({ Problem::tooDeep, i, nameStart, nameLength });

        // Names of the first attributes, to warn of one given twice; a tag with more is not
        // worth a quadratic search.
        constexpr size_t maxRemembered = 32;
        size_t attributeOffsets[maxRemembered], attributeLengths[maxRemembered];
        size_t numAttributes = 0;

        for (;;)
        {
            k = skipSpaces (k);

            if (k >= end)
                return ranOut ({ Problem::unfinishedTag, i, nameStart, nameLength });

            const auto c = p[k];

            if (c == '>')
            {
                stack.push_back ({ i, nameLength });

                if (phase == Phase::beforeRoot)
                    phase = Phase::inRoot;

                i = k + 1;
                return true;
            }

            if (c == '/' && k + 1 < end && p[k + 1] == '>')
            {
                if (phase == Phase::beforeRoot)
                    phase = Phase::afterRoot;

                i = k + 2;
                return true;
            }

            if (! isNameByte (c))
                return fatal ({ Problem::illegalCharacterInTag, k, nameStart, nameLength });

            const auto attributeStart = k;
            k = skipName (k);
            const auto attributeLength = k - attributeStart;

            for (size_t a = 0; a < numAttributes; ++a)
            {
                if (attributeLengths[a] == attributeLength
                    && std::memcmp (p + attributeOffsets[a], p + attributeStart, attributeLength) == 0)
                {
                    warn ({ Problem::duplicateAttribute, attributeStart, attributeStart, attributeLength, nameStart, nameLength });
                    break;
                }
            }

            if (numAttributes < maxRemembered)
            {
                attributeOffsets[numAttributes] = attributeStart;
                attributeLengths[numAttributes] = attributeLength;
                ++numAttributes;
            }

            k = skipSpaces (k);

            if (k >= end)
                return ranOut ({ Problem::expectedEquals, attributeStart, attributeStart, attributeLength });

            if (p[k] != '=')
                return fatal ({ Problem::expectedEquals, attributeStart, attributeStart, attributeLength });

            k = skipSpaces (k + 1);

            if (k >= end)
                return ranOut ({ Problem::unquotedValue, k, attributeStart, attributeLength });

            const auto quote = p[k];

            if (quote != '"' && quote != '\'')
                return fatal ({ Problem::unquotedValue, k, attributeStart, attributeLength });

            // A value that never closes is the fault, whatever it swallowed.
            const char terminator[] = { (char) quote, 0 };
            const auto close = find (k + 1, terminator);

            if (close == end)
                return ranOut ({ Problem::unterminatedValue, k, attributeStart, attributeLength });

            for (auto v = k + 1; v < close;)
            {
                if (p[v] == '<')
                    return fatal ({ Problem::lessThanInValue, v, attributeStart, attributeLength });

                if (p[v] == '&')
                {
                    if (! entity (v, close))
                        return false;

                    continue;
                }

                ++v;
            }

            k = close + 1;
        }
    }

    bool matchesIgnoringCase (size_t k, size_t limit, const char* literal, bool& exactly) const noexcept
    {
        const auto len = std::strlen (literal);

        if (k + len > limit)
            return false;

        exactly = std::memcmp (p + k, literal, len) == 0;

        for (size_t j = 0; j < len; ++j)
        {
            auto c = p[k + j];

            if (c >= 'A' && c <= 'Z')
                c = (unsigned char) (c - 'A' + 'a');

            if (c != (unsigned char) literal[j])
                return false;
        }

        return true;
    }

    /** At '&', with the text (or the attribute value) ending at limit: the five named entities
        (in any case, as the reader compares them) or a numeric character reference. The
        reader parses any other entity's name as markup, so it is fatal. */
    bool entity (size_t& i, size_t limit)
    {
        for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            bool exactly = false;

            if (matchesIgnoringCase (i + 1, limit, named, exactly))
            {
                const auto length = std::strlen (named) - 1;

                if (! exactly)
                    warn ({ Problem::entityInCapitals, i, i + 1, length });

                i += length + 2;
                return true;
            }
        }

        if (byteAt (i + 1, limit) == '#')
        {
            // The reader takes at most 8 hexadecimal or 12 decimal digits.
            size_t k = i + 2;
            const bool hex = byteAt (k, limit) == 'x' || byteAt (k, limit) == 'X';
            const size_t maxDigits = hex ? 8 : 12;

            if (hex)
                ++k;

            size_t digits = 0;

            while (digits < maxDigits && (hex ? isHexByte (byteAt (k, limit)) : (byteAt (k, limit) >= '0' && byteAt (k, limit) <= '9')))
            {
                ++k;
                ++digits;
            }

            if (digits > 0 && byteAt (k, limit) == ';')
            {
                i = k + 1;
                return true;
            }

            // Name it up to its ';' when that is near.
            auto nameEnd = i + 1;

            while (nameEnd < limit && nameEnd < i + 16 && p[nameEnd] != ';' && ! isSpaceByte (p[nameEnd]) && p[nameEnd] != '<')
                ++nameEnd;

            return fatal ({ Problem::illegalEscape, i, i + 1, nameEnd - (i + 1) });
        }

        auto nameEnd = i + 1;

        while (nameEnd < limit && nameEnd < i + 33 && isNameByte (p[nameEnd]))
            ++nameEnd;

        if (nameEnd > i + 1 && byteAt (nameEnd, limit) == ';')
            return fatal ({ Problem::unknownEntity, i, i + 1, nameEnd - (i + 1) });

        return fatal ({ Problem::strayAmpersand, i });
    }

    const unsigned char* p;
    size_t n, end = 0;
    XmlTokenizer::Limits limits;
    XmlTokenizer::Listener* to;

    std::vector<Open> stack;
    Phase phase = Phase::beforeRoot;
    bool sawMarkup = false, warnedTextAfterRoot = false;
};
}

bool XmlTokenizer::walk (const char* utf8, size_t numBytes, Limits limits, Listener* listener)
{
    if (utf8 == nullptr)
        numBytes = 0;

    return Walk (utf8, numBytes == 0 ? 0 : strnlen (utf8, numBytes), limits, listener).run();
}

void XmlTokenizer::locate (const char* utf8, size_t numBytes, size_t offset, int& line, int& column) noexcept
{
    line = 1;
    column = 1;
    offset = std::min (offset, numBytes);

    for (size_t i = 0; i < offset; ++i)
    {
        const auto c = (unsigned char) utf8[i];

        if (c == '\n')
        {
            ++line;
            column = 1;
        }
        else if ((c & 0xc0) != 0x80)   // characters, not continuation bytes
        {
            ++column;
        }
    }
}

juce::String XmlTokenizer::describe (const Finding& f, const char* utf8, size_t numBytes, Limits limits)
{
    const auto textAt = [&] (size_t offset, size_t length)
    {
        offset = std::min (offset, numBytes);
        length = std::min (length, numBytes - offset);

        // A name cut at its length limit ends before a whole character.
        while (length > 0 && offset + length < numBytes && (((unsigned char) utf8[offset + length]) & 0xc0) == 0x80)
            --length;

        return juce::String::fromUTF8 (utf8 + offset, (int) length);
    };

    const auto name = textAt (f.nameOffset, f.nameLength);
    const auto tag = "<" + name + ">";

    switch (f.problem)
    {
        case Problem::tooLarge: return "the text is larger than " + juce::String ((juce::int64) limits.maxBytes) + " bytes";
        case Problem::malformedUtf8: return "malformed UTF-8 (byte 0x" + juce::String::toHexString ((int) (unsigned char) utf8[std::min (f.offset, numBytes - 1)]) + ")";
        case Problem::emptyDocument: return "the document is empty";
        case Problem::noRootElement: return "no root element";
        case Problem::textBeforeRoot: return "expected '<': text before the root element";
        case Problem::cdataBeforeRoot: return "CDATA section before the root element";
        case Problem::declaration: return "declarations (<!DOCTYPE, <!ENTITY ...) are not read";
        case Problem::instructionInElement: return "processing instruction inside an element (allowed only outside the root)";
        case Problem::unterminatedComment: return "unterminated comment";
        case Problem::unterminatedCdata: return "unterminated CDATA section";
        case Problem::unterminatedInstruction: return "unterminated processing instruction";
        case Problem::tagNameMissing: return "tag name missing (a name must follow '<' directly)";
        case Problem::illegalCharacterInTag: return "illegal character '" + textAt (f.offset, 1) + "' in tag " + tag;
        case Problem::expectedEquals: return "expected '=' after attribute '" + name + "'";
        case Problem::unquotedValue: return "the value of attribute '" + name + "' must be in quotes";
        case Problem::unterminatedValue: return "unmatched quotes: the value of attribute '" + name + "' is never closed";
        case Problem::lessThanInValue: return "'<' inside the value of attribute '" + name + "' (write &lt;)";
        case Problem::unfinishedTag: return "tag " + tag + " is not finished before the end of the text";
        case Problem::tooDeep: return "elements nested deeper than " + juce::String (limits.maxDepth) + " levels";
        case Problem::unfinishedClosingTag: return "closing tag </" + name + "> without '>'";
        case Problem::closingTagClosesNothing: return "closing tag </" + name + "> closes nothing";
        case Problem::neverClosed: return "element " + tag + " is never closed (unmatched tags)";
        case Problem::strayAmpersand: return "'&' without an entity (write &amp; for an ampersand)";
        case Problem::unknownEntity: return "unknown entity &" + name + "; (only &amp; &lt; &gt; &quot; &apos; and numeric references are read)";
        case Problem::illegalEscape: return "illegal escape sequence &" + name + textAt (f.nameOffset + f.nameLength, 1).retainCharacters (";");
        case Problem::closingTagMismatch:
        {
            int line, column;
            locate (utf8, numBytes, f.otherOffset, line, column);
            return "closing tag </" + name + "> does not match <" + textAt (f.otherOffset + 1, f.otherLength)
                   + "> opened at line " + juce::String (line) + ", column " + juce::String (column);
        }
        case Problem::extraInClosingTag: return "closing tag </" + name + "> holds more than its name (ignored)";
        case Problem::secondRoot: return "a second root element (ignored)";
        case Problem::textAfterRoot: return "text after the root element (ignored)";
        case Problem::cdataAfterRoot: return "CDATA section after the root element (ignored)";
        case Problem::unclosedAfterRoot: return "element " + tag + " after the root element is never closed (ignored)";
        case Problem::duplicateAttribute: return "attribute '" + name + "' given twice in <" + textAt (f.otherOffset, f.otherLength) + "> (the first one counts)";
        case Problem::entityInCapitals: return "&" + name + "; is read, but XML knows it only as &" + name.toLowerCase() + ";";
    }

    return {};
}

} // namespace zp
