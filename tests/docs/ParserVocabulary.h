#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

/** Hands a configuration text to one of the real parsers. */
using ParseText = std::function<void (const std::string& text)>;

/** The element and attribute names a parser reads, learnt from the parser itself through the
    name observer. Elements are known by their path from the document element, as in
    "Instrument/Patches/Patch/Setup". */
struct ParserVocabulary
{
    std::map<std::string, std::vector<std::string>> children;   ///< "" holds the document element
    std::map<std::string, std::set<std::string>> attributes;

    /** Every element path, parents before children. */
    std::vector<std::string> paths() const;

    /** The paths whose last element has this name. */
    std::vector<std::string> pathsEndingWith (const std::string& name) const;

    /** Learns the vocabulary: parses a document made of every element learnt so far, each with an
        unnamed probe child that makes the parser say which child names it looks for, and grows
        the document with those names until a parse teaches nothing new. */
    static ParserVocabulary learn (const ParseText& parse);
};

/** What a parser made of an example: the elements it did not look for and the attributes it did
    not read (as "Element.attribute"). Both empty when the parser uses everything the example says. */
struct ExampleUse
{
    std::vector<std::string> unreadElements;
    std::vector<std::string> unreadAttributes;
};

/** Parses the example with the parser and tells which of its names were not read. */
ExampleUse useOfExample (const juce::XmlElement& example, const ParseText& parse);

/** The names the editor looks for in the layout while it builds its window. */
std::set<std::string> layoutNamesAskedWhile (const std::function<void()>& build);
