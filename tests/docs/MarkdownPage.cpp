/*
 * Reads a Markdown file line by line into sections, fenced blocks, links and heading anchors, then
 * answers queries on what was kept. The reader's main state is whether a fence is open: inside
 * one, a line adds only to the block's text; outside, it feeds the current section and the links.
 * The queries hand out pointers into the page's own vectors, so the page must outlive them and
 * stay unchanged.
 */
#include "MarkdownPage.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace
{
    std::vector<std::string> backticked (const std::string& line)
    {
        std::vector<std::string> words;
        size_t start = line.find ('`');

        while (start != std::string::npos)
        {
            const auto end = line.find ('`', start + 1);

            if (end == std::string::npos)
                break;

            words.push_back (line.substr (start + 1, end - start - 1));
            start = line.find ('`', end + 1);
        }

        return words;
    }

    /** The cells between a table line's bars, trimmed. */
    std::vector<std::string> cells (const std::string& line)
    {
        std::vector<std::string> found;
        std::string cell;
        std::istringstream in (line.substr (line.find ('|') + 1));

        while (std::getline (in, cell, '|'))
        {
            const auto first = cell.find_first_not_of (' ');
            const auto last = cell.find_last_not_of (' ');
            found.push_back (first == std::string::npos ? std::string() : cell.substr (first, last - first + 1));
        }

        // Text after the closing bar, such as a trailing space, makes a blank cell that goes here.
        // A blank last column goes too, so a row can come out shorter than its header.
        if (! found.empty() && found.back().empty())
            found.pop_back();

        return found;
    }

    bool startsWith (const std::string& text, const std::string& prefix)
    {
        return text.compare (0, prefix.size(), prefix) == 0;
    }
}

MarkdownPage MarkdownPage::read (const std::string& path)
{
    MarkdownPage page;
    page.fileName = path.substr (path.find_last_of ('/') + 1);
    // Holds the text before the first heading and keeps sections.back() valid below. It gets no
    // anchor, so anchors[n] belongs to sections[n + 1].
    page.sections.push_back ({});

    std::ifstream in (path);
    std::string line;
    CodeBlock* open = nullptr;
    int number = 0;

    while (std::getline (in, line))
    {
        ++number;

        if (startsWith (line, "```"))
        {
            if (open != nullptr)
            {
                open = nullptr;
            }
            else
            {
                page.blocks.push_back ({ line.substr (3), {}, number });
                // The pointer stays good because no block is added until the closing fence has
                // cleared it.
                open = &page.blocks.back();
            }

            continue;
        }

        if (open != nullptr)
        {
            open->text += line + "\n";
            continue;
        }

        if (startsWith (line, "#"))
        {
            page.sections.push_back ({ line, {}, {}, {} });
            page.anchors.push_back (headingAnchor (line));
        }

        for (auto open = line.find ("]("); open != std::string::npos; open = line.find ("](", open + 2))
        {
            const auto close = line.find (')', open + 2);

            if (close != std::string::npos)
                page.links.push_back ({ line.substr (open + 2, close - open - 2), number });
        }

        auto& section = page.sections.back();
        const auto words = backticked (line);
        section.codeWords.insert (section.codeWords.end(), words.begin(), words.end());

        // The separator line and a header with a plain first cell fail this test. Keys and rows
        // are pushed together, so the same index means the same row.
        if (startsWith (line, "| `") && ! words.empty())
        {
            section.tableKeys.push_back (words.front());
            section.tableRows.push_back (cells (line));
        }
    }

    return page;
}

bool MarkdownPage::mentions (const std::string& word) const
{
    return ! sectionsMentioning (word).empty();
}

std::vector<const MarkdownPage::Section*> MarkdownPage::sectionsMentioning (const std::string& word) const
{
    std::vector<const Section*> found;

    for (const auto& s : sections)
        if (std::find (s.codeWords.begin(), s.codeWords.end(), word) != s.codeWords.end())
            found.push_back (&s);

    return found;
}

std::vector<const MarkdownPage::CodeBlock*> MarkdownPage::blocksOf (const std::string& info) const
{
    std::vector<const CodeBlock*> found;

    // The added space keeps words whole: "xml ui" finds "xml ui" and "xml ui small" but not "xml
    // uix".
    for (const auto& b : blocks)
        if (b.info == info || startsWith (b.info, info + " "))
            found.push_back (&b);

    return found;
}

std::string headingAnchor (const std::string& heading)
{
    // A heading of nothing but hashes and spaces finds npos, with which substr would throw; the
    // min makes it an empty text.
    const auto text = heading.substr (std::min (heading.find_first_not_of ("# "), heading.size()));
    std::string anchor;

    for (const auto c : text)
    {
        // isalnum and tolower are undefined for negative values, which a plain char can hold from
        // 0x80 on.
        const auto u = (unsigned char) c;

        if (c == ' ')
            anchor += '-';
        else if (std::isalnum (u) || c == '-' || c == '_' || u >= 0x80)
            anchor += (char) std::tolower (u);
    }

    return anchor;
}

std::string numberedForm (const std::string& name)
{
    std::string out;

    for (size_t i = 0; i < name.size();)
    {
        if (std::isdigit ((unsigned char) name[i]))
        {
            while (i < name.size() && std::isdigit ((unsigned char) name[i]))
                ++i;

            out += "{n}";
        }
        else
        {
            out += name[i++];
        }
    }

    return out;
}
