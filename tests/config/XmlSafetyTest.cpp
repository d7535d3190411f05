/*
 * Runs markup through the check that stands before the XML reader and through the parse function
 * that uses both. Accepted texts must pass the check and give a document; refused ones must fail
 * the check and give null. The last test moves the depth and size limits and probes them exactly
 * at the bound and one past it.
 */
#include "config/XmlSafety.h"

#include <gtest/gtest.h>

namespace
{
// Gives depth opening tags followed by as many closing ones: nested (2) is "<a><a></a></a>". A
// different opening tag may carry attributes, but its element name must match the closing tag.
std::string nested (int depth, const std::string& open = "<a>", const std::string& close = "</a>")
{
    std::string s;
    // At a million levels the default tags take 7 bytes a level, so 7 MB are reserved once instead
    // of regrown.
    s.reserve ((size_t) depth * (open.size() + close.size()));
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}
}

TEST (XmlSafety, AcceptsOrdinaryMarkup)
{
    // The depth limit is inclusive: exactly defaultMaxDepth levels pass. In the entry after that,
    // the "<b/>" follows the closed root instead of sitting inside it.
    const std::vector<std::string> accepted {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?style x?><!-- head --><Instrument a='1' b = \"x/>y>z\"><![CDATA[<not><markup>]]>"
        "<Empty/><T>text &amp; &LT; &#60; &#x3C; &quot;</T></Instrument>",
        nested (zp::XmlSafety::defaultMaxDepth),
        nested (zp::XmlSafety::defaultMaxDepth - 1) + "<b/>",
        "<a>\xc3\xa9<b x=\"\xe2\x82\xac \xf0\x9f\x8e\xb9\"/></a>",
        "\xef\xbb\xbf<a/>",   // a byte order mark, as many editors write one
    };

    for (const auto& t : accepted)
    {
        // Cut short because the nested texts would flood the failure message.
        SCOPED_TRACE (t.substr (0, 80));
        EXPECT_TRUE (zp::XmlSafety::isAcceptable (juce::String::fromUTF8 (t.data(), (int) t.size())));
        EXPECT_NE (zp::XmlSafety::parse (t), nullptr);
    }
}

TEST (XmlSafety, RefusesWhatTheReaderCannotTakeSafely)
{
    std::string overlong;   // '<' written as an overlong two-byte sequence, which the framework decodes as '<'
    for (int i = 0; i < 100000; ++i) overlong += "\xc0\xbc" "a>";

    // For the self-closing case, each opening tag is 3 characters, so the offset defaultMaxDepth *
    // 3 lies just behind the innermost one and puts "<b/>" one level past the limit.
    const std::vector<std::pair<const char*, std::string>> refused {
        { "one level too deep", nested (zp::XmlSafety::defaultMaxDepth + 1) },
        { "self-closing one level too deep", nested (zp::XmlSafety::defaultMaxDepth) .insert (zp::XmlSafety::defaultMaxDepth * 3, "<b/>") },
        { "a million levels", nested (1000000) },
        { "a million levels of attributes", nested (1000000, "<a x=\"/>\">") },
        { "overlong encoded markup", overlong },
        { "overlong three-byte '<'", "<a>\xe0\x80\xbc" "b></a>" },
        { "cut sequence", "<a x=\"\xe9\"/>" },
        { "lone continuation byte", "<a>\x80</a>" },
        { "beyond the last code point", "<a>\xf4\x90\x80\x80</a>" },
        { "document type definition", "<!DOCTYPE a [<!ENTITY e \"<a><a>\">]><a>&e;</a>" },
        { "other declaration", "<a><!ELEMENT a ANY></a>" },
        { "unknown entity re-read as markup", "<a>&<a><a><a>;</a>" },
        { "unknown entity", "<a>&nbsp;</a>" },
        { "entity without end", "<a>&amp</a>" },
        { "numeric reference too long", "<a>&#1234567890123;</a>" },
        { "entity in a value that swallows a quote", "<a x=\"&\"><!-- ;\"><a><a> --></a>" },
        { "less-than in a value", "<a x=\"<a>\"/>" },
        { "comment inside a tag", "<a <!-- x --> y=\"1\"/>" },
        { "gap after <", "< a/>" },
        { "unquoted value", "<a x=1/>" },
        { "unterminated value", "<a x=\"1/>" },
        { "unterminated comment", "<a><!-- </a>" },
        { "unterminated CDATA", "<a><![CDATA[ </a>" },
        { "unterminated instruction", "<?xml <a/>" },
        { "instruction followed by text in an element (the reader never returns)", "<a><?pi?>text</a>" },
        { "instruction in an element, found by the fuzzer", "<?" "?><t><?" "?>>" },
        { "close before open", "</a><a/>" },
        // The reader refuses these itself; the gate says so first.
        { "empty", "" },
        { "only a comment", " <!-- --> " },
        { "text before the root", "x<a/>" },
        { "CDATA before the root", "<![CDATA[x]]><a/>" },
        { "root never closed", "<a><b/>" },
    };

    for (const auto& [name, text] : refused)
    {
        SCOPED_TRACE (name);
        // The check is asked on its own because the reader refuses some of these texts too, so
        // null from parse would not tell which of them said no.
        EXPECT_FALSE (zp::XmlSafety::isAcceptableUtf8 (text.data(), text.size()));
        EXPECT_EQ (zp::XmlSafety::parse (text), nullptr);
    }
}

TEST (XmlSafety, SizeAndDepthLimitsCanBeChosen)
{
    // Blanks after the root are otherwise accepted, so only the size can make parse refuse this.
    const std::string big (zp::XmlSafety::defaultMaxBytes + 1, ' ');
    EXPECT_EQ (zp::XmlSafety::parse ("<a/>" + big), nullptr);
    // 4 bytes of markup and 100 blanks meet the limit of 104 exactly; one more blank breaks it.
    EXPECT_TRUE (zp::XmlSafety::isAcceptable (juce::String ("<a/>") + juce::String::repeatedString (" ", 100), 4, 104));
    EXPECT_FALSE (zp::XmlSafety::isAcceptable (juce::String ("<a/>") + juce::String::repeatedString (" ", 101), 4, 104));

    EXPECT_TRUE (zp::XmlSafety::isAcceptable (nested (3), 3));
    EXPECT_FALSE (zp::XmlSafety::isAcceptable (nested (4), 3));

    // The reader stops at a zero byte, and so does the check.
    const std::string withZero ("<a/>\0<b><b><b>", 14);
    // The length of 14 is given because a plain literal would end at the zero. Were the rest read,
    // its three open tags would break the depth limit of 1.
    EXPECT_TRUE (zp::XmlSafety::isAcceptableUtf8 (withZero.data(), withZero.size(), 1));
}
