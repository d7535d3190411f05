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
                    if (! skipPast (i, 2, "?>"))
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

    return Scanner (utf8, length).run (maxDepth);
}

bool XmlSafety::isAcceptable (const juce::String& text, int maxDepth, size_t maxBytes) noexcept
{
    const auto bytes = text.getNumBytesAsUTF8();

    if (bytes > maxBytes)
        return false;

    return isAcceptableUtf8 (text.toRawUTF8(), bytes, maxDepth, maxBytes);
}

std::unique_ptr<juce::XmlElement> XmlSafety::parse (const juce::String& text, int maxDepth, size_t maxBytes)
{
    if (text.isEmpty() || ! isAcceptable (text, maxDepth, maxBytes))
        return {};

    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> XmlSafety::parse (const std::string& utf8Text, int maxDepth, size_t maxBytes)
{
    // Refused before any conversion so a huge text costs nothing more.
    if (utf8Text.size() > maxBytes)
        return {};

    return parse (juce::String::fromUTF8 (utf8Text.data(), (int) utf8Text.size()), maxDepth, maxBytes);
}
