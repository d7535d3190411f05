#include "XmlSafety.h"

#include <cstring>

namespace
{
    // The reader's identifier characters in ASCII; bytes of multi-byte characters also count, which
    // can only make this scan see more elements than the reader does, never fewer.
    bool isNameByte (unsigned char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.' || c >= 0x80;
    }

    bool isSpaceByte (unsigned char c) noexcept
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    bool isHexByte (unsigned char c) noexcept
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    /** Well-formed UTF-8 without overlong forms. The framework's reader decodes a malformed or
        overlong sequence into ASCII (so "\xc0\xbc" reads as '<') and steps over the bytes that
        follow a lead byte without checking them, so on any other text this scan and the reader
        could disagree about where the markup is. */
    bool isWellFormedUtf8 (const unsigned char* p, size_t n) noexcept
    {
        size_t i = 0;

        while (i < n)
        {
            const auto c = p[i];

            if (c < 0x80)
            {
                ++i;
                continue;
            }

            size_t extra;
            unsigned char lo = 0x80, hi = 0xbf;   // range of the first continuation byte

            if (c >= 0xc2 && c <= 0xdf)       extra = 1;
            else if (c == 0xe0)               { extra = 2; lo = 0xa0; }
            else if (c >= 0xe1 && c <= 0xef)  extra = 2;
            else if (c == 0xf0)               { extra = 3; lo = 0x90; }
            else if (c >= 0xf1 && c <= 0xf3)  extra = 3;
            else if (c == 0xf4)               { extra = 3; hi = 0x8f; }
            else                              return false;

            if (i + extra >= n)
                return false;

            if (p[i + 1] < lo || p[i + 1] > hi)
                return false;

            for (size_t k = 2; k <= extra; ++k)
                if ((p[i + k] & 0xc0) != 0x80)
                    return false;

            i += extra + 1;
        }

        return true;
    }

    class Scanner
    {
    public:
        Scanner (const char* text, size_t length) noexcept
            : p (reinterpret_cast<const unsigned char*> (text)), n (length) {}

        bool run (int maxDepth) noexcept
        {
            int depth = 0;
            size_t i = 0;

            while (i < n)
            {
                const auto c = p[i];

                if (c == '&')
                {
                    if (! skipEntity (i))
                        return false;

                    continue;
                }

                if (c != '<')
                {
                    ++i;
                    continue;
                }

                if (startsWith (i, "<!--"))
                {
                    if (! skipPast (i, 4, "-->"))
                        return false;
                }
                else if (startsWith (i, "<![CDATA["))
                {
                    if (! skipPast (i, 9, "]]>"))
                        return false;
                }
                else if (startsWith (i, "<?"))
                {
                    // Inside an element the reader loops forever on an instruction followed
                    // by text, so instructions belong before the root only.
                    if (depth > 0 || ! skipPast (i, 2, "?>"))
                        return false;
                }
                else if (at (i + 1) == '!')
                {
                    return false;   // a document type definition or other declaration
                }
                else if (at (i + 1) == '/')
                {
                    if (depth == 0 || ! skipPast (i, 2, ">"))
                        return false;

                    --depth;
                }
                else
                {
                    bool selfClosing = false;

                    if (! skipStartTag (i, selfClosing) || depth + 1 > maxDepth)
                        return false;

                    if (! selfClosing)
                        ++depth;
                }
            }

            return true;
        }

    private:
        unsigned char at (size_t k) const noexcept { return k < n ? p[k] : 0; }

        bool startsWith (size_t k, const char* literal) const noexcept
        {
            const auto len = std::strlen (literal);
            return k + len <= n && std::memcmp (p + k, literal, len) == 0;
        }

        bool startsWithIgnoringCase (size_t k, const char* literal) const noexcept
        {
            const auto len = std::strlen (literal);

            if (k + len > n)
                return false;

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

        /** Moves i past the first occurrence of the terminator after i + skip; false if absent. */
        bool skipPast (size_t& i, size_t skip, const char* terminator) const noexcept
        {
            const auto len = std::strlen (terminator);

            for (size_t k = i + skip; k + len <= n; ++k)
            {
                if (std::memcmp (p + k, terminator, len) == 0)
                {
                    i = k + len;
                    return true;
                }
            }

            return false;
        }

        /** At '&': the five named entities (any case, as the reader compares them) or a numeric
            character reference. Anything else could make the reader parse an entity's name as
            markup, so it is refused. */
        bool skipEntity (size_t& i) const noexcept
        {
            for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (startsWithIgnoringCase (i + 1, named))
                {
                    i += 1 + std::strlen (named);
                    return true;
                }
            }

            if (at (i + 1) != '#')
                return false;

            size_t k = i + 2;
            const bool hex = at (k) == 'x' || at (k) == 'X';
            const size_t maxDigits = hex ? 8 : 12;

            if (hex)
                ++k;

            size_t digits = 0;

            while (digits < maxDigits && (hex ? isHexByte (at (k)) : (at (k) >= '0' && at (k) <= '9')))
            {
                ++k;
                ++digits;
            }

            if (digits == 0 || at (k) != ';')
                return false;

            i = k + 1;
            return true;
        }

        /** At '<' + name: the start tag with its attributes, up to '>' or '/>'. Only the plain
            form is accepted (no comments, gaps or stray characters inside a tag, no '<' in values),
            so the reader and this scan agree on where every tag ends. */
        bool skipStartTag (size_t& i, bool& selfClosing) const noexcept
        {
            size_t k = i + 1;

            if (! isNameByte (at (k)))
                return false;

            while (k < n && isNameByte (p[k]))
                ++k;

            for (;;)
            {
                while (k < n && isSpaceByte (p[k]))
                    ++k;

                const auto c = at (k);

                if (c == '>')
                {
                    selfClosing = false;
                    i = k + 1;
                    return true;
                }

                if (c == '/' && at (k + 1) == '>')
                {
                    selfClosing = true;
                    i = k + 2;
                    return true;
                }

                if (! isNameByte (c))
                    return false;

                while (k < n && isNameByte (p[k]))
                    ++k;

                while (k < n && isSpaceByte (p[k]))
                    ++k;

                if (at (k) != '=')
                    return false;

                ++k;

                while (k < n && isSpaceByte (p[k]))
                    ++k;

                const auto quote = at (k);

                if (quote != '"' && quote != '\'')
                    return false;

                ++k;

                for (;;)
                {
                    if (k >= n)
                        return false;

                    const auto v = p[k];

                    if (v == quote)
                        break;

                    if (v == '<')
                        return false;

                    if (v == '&')
                    {
                        if (! skipEntity (k))
                            return false;

                        continue;
                    }

                    ++k;
                }

                ++k;
            }
        }

        const unsigned char* p;
        size_t n;
    };
}

bool XmlSafety::isAcceptableUtf8 (const char* utf8, size_t numBytes, int maxDepth, size_t maxBytes) noexcept
{
    if (utf8 == nullptr)
        return numBytes == 0;

    const auto length = strnlen (utf8, numBytes);

    if (length > maxBytes)
        return false;

    return isWellFormedUtf8 (reinterpret_cast<const unsigned char*> (utf8), length)
        && Scanner (utf8, length).run (maxDepth);
}

bool XmlSafety::isAcceptable (const juce::String& text, int maxDepth, size_t maxBytes) noexcept
{
    // The stored bytes themselves, not the framework's count of re-encoded characters, which
    // stops early on malformed text.
    const auto* raw = text.toRawUTF8();
    return isAcceptableUtf8 (raw, std::strlen (raw), maxDepth, maxBytes);
}

std::unique_ptr<juce::XmlElement> XmlSafety::parse (const juce::String& text, int maxDepth, size_t maxBytes)
{
    if (text.isEmpty() || ! isAcceptable (text, maxDepth, maxBytes))
        return {};

    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> XmlSafety::parse (const std::string& utf8Text, int maxDepth, size_t maxBytes)
{
    // Refused before any conversion, so malformed or huge text costs nothing more.
    if (! isAcceptableUtf8 (utf8Text.data(), utf8Text.size(), maxDepth, maxBytes))
        return {};

    return parse (juce::String::fromUTF8 (utf8Text.data(), (int) utf8Text.size()), maxDepth, maxBytes);
}
