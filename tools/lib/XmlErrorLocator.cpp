#include "XmlErrorLocator.h"

#include <cctype>
#include <cstring>

namespace
{
bool isNameChar (unsigned char c) noexcept
{
    // JUCE's identifier characters, plus any byte of a multi-byte UTF-8 character.
    return std::isalnum (c) || c == '_' || c == '-' || c == ':' || c == '.' || c >= 0x80;
}

bool isSpace (unsigned char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class Scanner
{
public:
    explicit Scanner (const std::string& t) : text (t) {}

    std::vector<XmlErrorLocator::Problem> run()
    {
        if (text.compare (0, 3, "\xEF\xBB\xBF") == 0)
            pos = 3;

        skipSpace();

        if (pos >= text.size())
            return fail (pos, "the document is empty");

        bool rootSeen = false, rootClosed = false;

        while (pos < text.size() && ! stopped())
        {
            if (text[pos] != '<')
            {
                const auto start = pos;

                if (stack.empty())
                {
                    skipSpace();

                    if (pos < text.size() && text[pos] != '<')
                    {
                        if (! rootSeen)
                            return fail (start, "expected '<': text before the root element");

                        warn (pos, "text after the root element (ignored)");
                        pos = text.find ('<', pos);
                        pos = pos == std::string::npos ? text.size() : pos;
                    }

                    continue;
                }

                scanText();
                continue;
            }

            if (startsWith ("<?"))
            {
                skipPast ("?>", "unterminated processing instruction");
            }
            else if (startsWith ("<!--"))
            {
                skipPast ("-->", "unterminated comment");
            }
            else if (startsWith ("<![CDATA["))
            {
                if (stack.empty())
                    warn (pos, "CDATA section outside the root element");

                skipPast ("]]>", "unterminated CDATA section");
            }
            else if (startsWith ("<!DOCTYPE"))
            {
                scanDoctype (rootSeen);
            }
            else if (startsWith ("</"))
            {
                scanClosingTag();

                if (stack.empty() && rootSeen)
                    rootClosed = true;
            }
            else
            {
                if (rootClosed)
                    warn (pos, "a second root element (ignored)");

                rootSeen = true;
                scanOpeningTag();

                if (stack.empty() && ! stopped())
                    rootClosed = true;
            }
        }

        if (! stopped())
        {
            if (! stack.empty())
                return fail (stack.back().offset, "element <" + stack.back().name + "> is never closed (unmatched tags)");

            if (! rootSeen)
                return fail (pos, "no root element");
        }

        return problems;
    }

private:
    struct Open { juce::String name; size_t offset; };

    bool stopped() const noexcept
    {
        return (! problems.empty() && problems.back().fatal) || problems.size() >= 8;
    }

    bool startsWith (const char* s) const noexcept
    {
        return text.compare (pos, std::strlen (s), s) == 0;
    }

    void skipSpace() noexcept
    {
        while (pos < text.size() && isSpace ((unsigned char) text[pos]))
            ++pos;
    }

    std::vector<XmlErrorLocator::Problem> fail (size_t offset, const juce::String& message)
    {
        add (offset, message, true);
        return problems;
    }

    void warn (size_t offset, const juce::String& message)  { add (offset, message, false); }
    void error (size_t offset, const juce::String& message) { add (offset, message, true); }

    void add (size_t offset, const juce::String& message, bool fatal)
    {
        XmlErrorLocator::Problem p;
        p.fatal = fatal;
        p.message = message;
        locate (offset, p.line, p.column);
        problems.push_back (p);
    }

    void locate (size_t offset, int& line, int& column) const
    {
        line = 1;
        column = 1;
        offset = std::min (offset, text.size());

        for (size_t i = 0; i < offset; ++i)
        {
            const auto c = (unsigned char) text[i];

            if (c == '\n')
            {
                ++line;
                column = 1;
            }
            else if ((c & 0xC0) != 0x80)   // count characters, not continuation bytes
            {
                ++column;
            }
        }
    }

    void skipPast (const char* terminator, const char* message)
    {
        const auto end = text.find (terminator, pos + 2);

        if (end == std::string::npos)
        {
            error (pos, message);
            pos = text.size();
            return;
        }

        pos = end + std::strlen (terminator);
    }

    juce::String readName()
    {
        const auto start = pos;

        while (pos < text.size() && isNameChar ((unsigned char) text[pos]))
            ++pos;

        return juce::String::fromUTF8 (text.data() + start, (int) (pos - start));
    }

    void scanDoctype (bool rootSeen)
    {
        if (rootSeen)
            warn (pos, "DOCTYPE inside the document");

        const auto start = pos;
        int depth = 0;

        for (; pos < text.size(); ++pos)
        {
            if (text[pos] == '<')
                ++depth;
            else if (text[pos] == '>' && --depth == 0)
            {
                ++pos;
                return;
            }
        }

        error (start, "malformed DTD (unterminated DOCTYPE)");
    }

    bool scanEntity (bool inAttribute)
    {
        const auto start = pos;   // at '&'
        auto end = pos + 1;

        while (end < text.size() && end - start < 12 && text[end] != ';' && ! isSpace ((unsigned char) text[end])
               && text[end] != '<' && text[end] != '&' && text[end] != '"' && text[end] != '\'')
            ++end;

        if (end >= text.size() || text[end] != ';')
        {
            error (start, "'&' without an entity (write &amp; for an ampersand)");
            return false;
        }

        const auto name = text.substr (start + 1, end - start - 1);
        bool known = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";

        if (! known && name.size() > 1 && name[0] == '#')
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const auto digits = name.substr (hex ? 2 : 1);
            known = ! digits.empty()
                    && digits.find_first_not_of (hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos;

            if (! known)
            {
                error (start, "illegal escape sequence &" + juce::String (name) + ";");
                return false;
            }
        }

        if (! known)
            warn (start, "unknown entity &" + juce::String (name) + ";" + (inAttribute ? " in an attribute value" : ""));

        pos = end + 1;
        return true;
    }

    void scanText()
    {
        while (pos < text.size() && text[pos] != '<' && ! stopped())
        {
            if (text[pos] == '&')
            {
                if (! scanEntity (false))
                    return;
            }
            else
            {
                ++pos;
            }
        }
    }

    void scanClosingTag()
    {
        const auto start = pos;
        pos += 2;
        const auto name = readName();
        skipSpace();

        if (pos >= text.size() || text[pos] != '>')
        {
            error (start, "closing tag </" + name + "> without '>'");
            return;
        }

        ++pos;

        if (stack.empty())
        {
            warn (start, "closing tag </" + name + "> closes nothing");
            return;
        }

        const auto open = stack.back();
        stack.pop_back();

        if (name != open.name)
        {
            int line, column;
            locate (open.offset, line, column);
            warn (start, "closing tag </" + name + "> does not match <" + open.name + "> opened at line "
                           + juce::String (line) + ", column " + juce::String (column));
        }
    }

    void scanOpeningTag()
    {
        const auto start = pos;
        ++pos;
        skipSpace();
        const auto name = readName();

        if (name.isEmpty())
        {
            error (start, "tag name missing");
            return;
        }

        juce::StringArray attributes;

        for (;;)
        {
            skipSpace();

            if (pos >= text.size())
            {
                error (start, "tag <" + name + "> is not finished before the end of the text");
                return;
            }

            const auto c = (unsigned char) text[pos];

            if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '>')
            {
                pos += 2;
                return;
            }

            if (c == '>')
            {
                ++pos;

                if ((int) stack.size() >= XmlErrorLocator::maxDepth)
                {
                    error (start, "elements nested deeper than " + juce::String (XmlErrorLocator::maxDepth) + " levels");
                    return;
                }

                stack.push_back ({ name, start });
                return;
            }

            if (! isNameChar (c))
            {
                error (pos, "illegal character '" + juce::String::charToString ((juce::juce_wchar) c) + "' in tag <" + name + ">");
                return;
            }

            const auto attributeStart = pos;
            const auto attribute = readName();

            if (attributes.contains (attribute))
                warn (attributeStart, "attribute '" + attribute + "' given twice in <" + name + "> (the first one counts)");

            attributes.add (attribute);
            skipSpace();

            if (pos >= text.size() || text[pos] != '=')
            {
                error (attributeStart, "expected '=' after attribute '" + attribute + "'");
                return;
            }

            ++pos;
            skipSpace();

            if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
            {
                error (pos, "the value of attribute '" + attribute + "' must be in quotes");
                return;
            }

            const auto quote = text[pos];
            const auto valueStart = pos++;

            while (pos < text.size() && text[pos] != quote)
            {
                if (text[pos] == '&')
                {
                    if (! scanEntity (true))
                        return;
                }
                else
                {
                    if (text[pos] == '<')
                        warn (pos, "'<' inside the value of attribute '" + attribute + "'");

                    ++pos;
                }
            }

            if (pos >= text.size())
            {
                error (valueStart, "unmatched quotes: the value of attribute '" + attribute + "' is never closed");
                return;
            }

            ++pos;
        }
    }

    const std::string& text;
    size_t pos = 0;
    std::vector<Open> stack;
    std::vector<XmlErrorLocator::Problem> problems;
};
} // namespace

std::vector<XmlErrorLocator::Problem> XmlErrorLocator::check (const std::string& text)
{
    return Scanner (text).run();
}
