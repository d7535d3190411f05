#include "XmlAttributeReader.h"

#include <cstdint>
#include <limits>

bool XmlAttributeReader::hasName (const juce::XmlElement& element, const char* name)
{
    return element.getTagName().equalsIgnoreCase (name);
}

const juce::XmlElement* XmlAttributeReader::firstChild (const juce::XmlElement& parent, const char* name)
{
    for (auto* child : parent.getChildIterator())
        if (hasName (*child, name))
            return child;

    return nullptr;
}

int XmlAttributeReader::parseInt (const juce::String& text) noexcept
{
    auto s = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *s == '-';

    if (negative)
        ++s;

    std::uint32_t v = 0;

    for (;;)
    {
        const auto c = s.getAndAdvance();

        if (c < '0' || c > '9')
            break;

        v = v * 10u + (std::uint32_t) (c - '0');
    }

    if (negative)
        v = 0u - v;

    // Two's complement reinterpretation without relying on a narrowing conversion.
    return v <= (std::uint32_t) std::numeric_limits<int>::max()
               ? (int) v
               : -(int) (~v) - 1;
}

float XmlAttributeReader::parseFloat (const juce::String& text) noexcept
{
    const double d = text.getDoubleValue();

    if (d > (double) std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();

    if (d < -(double) std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();

    return (float) d;
}

int XmlAttributeReader::readInt (const juce::XmlElement& element, const char* attribute, int defaultValue)
{
    if (! element.hasAttribute (attribute))
        return defaultValue;

    return parseInt (element.getStringAttribute (attribute));
}

float XmlAttributeReader::readFloat (const juce::XmlElement& element, const char* attribute, float defaultValue)
{
    if (! element.hasAttribute (attribute))
        return defaultValue;

    return parseFloat (element.getStringAttribute (attribute));
}

bool XmlAttributeReader::readBool (const juce::XmlElement& element, const char* attribute, bool defaultValue)
{
    return element.getBoolAttribute (attribute, defaultValue);
}

std::string XmlAttributeReader::readString (const juce::XmlElement& element, const char* attribute,
                                            const std::string& defaultValue)
{
    if (! element.hasAttribute (attribute))
        return defaultValue;

    return element.getStringAttribute (attribute).toStdString();
}
