#pragma once

#include <string>
#include <vector>

/** A documentation page read the way the consistency tests need it: its sections (a heading and
    the lines up to the next heading) with the words they set in backticks, and its fenced code
    blocks with their info strings. Headings inside code blocks are not headings. */
struct MarkdownPage
{
    struct Section
    {
        std::string heading;
        std::vector<std::string> codeWords;   ///< every `word` outside code blocks, heading included
        std::vector<std::string> tableKeys;   ///< the backticked first cell of each table row
        std::vector<std::vector<std::string>> tableRows;   ///< the cells of those rows, as written
    };

    struct CodeBlock
    {
        std::string info;   ///< the text after the opening fence, e.g. "xml instrument"
        std::string text;
        int line = 0;       ///< line of the opening fence, from 1
    };

    struct Link
    {
        std::string target;   ///< what the parentheses hold, e.g. "hosts.md#programs-what-hosts-show"
        int line = 0;
    };

    std::string fileName;
    std::vector<Section> sections;
    std::vector<CodeBlock> blocks;
    std::vector<Link> links;           ///< every [text](target) outside code blocks
    std::vector<std::string> anchors;  ///< the fragment each heading is reached by, in page order

    static MarkdownPage read (const std::string& path);

    /** True when some section sets the word in backticks. */
    bool mentions (const std::string& word) const;

    /** The sections that set the word in backticks. */
    std::vector<const Section*> sectionsMentioning (const std::string& word) const;

    /** The blocks whose info string starts with these words. */
    std::vector<const CodeBlock*> blocksOf (const std::string& info) const;
};

/** The fragment a heading is linked by, as the usual Markdown renderers make it: lower case,
    punctuation dropped, spaces as hyphens ("## 2.6 `<SoundElement>`: a layer" gives
    "26-soundelement-a-layer"). */
std::string headingAnchor (const std::string& heading);

/** The word with each run of digits replaced by "{n}": "SlKg11Bevel" becomes "SlKg{n}Bevel", the
    form in which the reference names a family of numbered names. */
std::string numberedForm (const std::string& name);
