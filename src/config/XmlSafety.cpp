#include "XmlSafety.h"

#include "XmlTokenizer.h"

#include <cstring>
#include <new>
namespace zp
{


bool XmlSafety::isAcceptableUtf8 (const char* utf8, size_t numBytes, int maxDepth, size_t maxBytes) noexcept
{
    try
    {
        return XmlTokenizer::walk (utf8, numBytes, { maxDepth, maxBytes }, nullptr);
    }
    catch (const std::bad_alloc&)   // the stack of open elements
    {
        return false;
    }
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
    if (! isAcceptable (text, maxDepth, maxBytes))
        return {};

    // The reader takes a byte order mark for text before the root element when it parses a
    // string (it skips one only in a file it opens itself), and a configuration saved by many
    // editors starts with one: it goes, as it does when the loose override file is read.
    if (text[0] == (juce::juce_wchar) 0xfeff)
        return juce::XmlDocument::parse (text.substring (1));

    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> XmlSafety::parse (const std::string& utf8Text, int maxDepth, size_t maxBytes)
{
    // Refused before any conversion, so malformed or huge text costs nothing more.
    if (! isAcceptableUtf8 (utf8Text.data(), utf8Text.size(), maxDepth, maxBytes))
        return {};

    return parse (juce::String::fromUTF8 (utf8Text.data(), (int) utf8Text.size()), maxDepth, maxBytes);
}

} // namespace zp
